/*
 * Files one teammate output as three records tied together by the artifact's id: the stored
 * markdown artifact, an ARTIFACT_WRITE trace on the task, and an ARTIFACT_CREATED card in the
 * chat. The artifact is created first so that both later records can carry its id.
 */
#include "team/outputs.h"

#include "common/text.h"

namespace zarnu::server {

Json write_output(Workspace& workspace, const std::string& owner, const Json& session, const Json& task,
                  const std::string& agent_id, const std::string& agent_name, const OutputDraft& draft) {
  // The name is the task title cut to 60 by excerpt, plus ".md", so two tasks with the same title
  // give artifacts with the same name.
  std::string name = excerpt(text_of(task, "title"), 60) + ".md";
  Json metadata = {{"contentKind", draft.content_kind}, {"analysisStatus", "COMPLETED"},
                   {"analysisSummary", draft.summary},  {"analysisPreview", excerpt(draft.content, 300)},
                   {"parserName", draft.parser},        {"isExtractedText", true}};
  // Applied after the defaults, so a key in draft.metadata replaces the default of the same name;
  // a draft may, for example, set its own analysisStatus.
  metadata.update(draft.metadata);
  Json artifact = workspace.create_artifact(owner,
                                            {{"projectId", task["projectId"]},
                                             {"sessionId", task["sessionId"]},
                                             {"taskId", task["id"]},
                                             {"name", name},
                                             {"mimeType", "text/markdown"},
                                             {"role", "OUTPUT"},
                                             {"metadataJson", metadata}},
                                            draft.content);
  workspace.add_trace(owner, task,
                      {{"traceType", "ARTIFACT_WRITE"},
                       {"toolName", "artifact-writer"},
                       {"title", "Wrote " + name},
                       {"outputSummary", draft.summary},
                       {"metadata", {{"artifactId", artifact["id"]}}}});
  Json card = {{"artifactId", artifact["id"]}, {"artifactTitle", name}, {"analysisSummary", draft.summary}};
  // Same order as the metadata: draft.card members replace artifactId, artifactTitle or
  // analysisSummary when they share a key.
  card.update(draft.card);
  workspace.add_event(owner, session,
                      {{"eventType", "ARTIFACT_CREATED"},
                       {"actorKind", "AI_AGENT"},
                       {"actorId", agent_id},
                       {"actorLabel", agent_name},
                       {"taskId", task["id"]},
                       {"title", name},
                       {"body", "Output ready: " + name},
                       {"payload", card}});
  return artifact;
}

}  // namespace zarnu::server
