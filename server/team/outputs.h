#pragma once

#include <string>

#include "store/workspace.h"

namespace zarnu::server {

// What a teammate's written output is made of.
struct OutputDraft {
  std::string content;             // the markdown the user opens and downloads
  std::string summary;             // one line on what it is
  std::string content_kind;        // "markdown", "code"
  std::string parser;              // who wrote it: "zarnu-team", "zarnu-model"
  Json metadata = Json::object();  // more members of the artifact's metadataJson
  Json card = Json::object();      // more members of the chat card's payload
};

// Files the output of a task as a markdown artifact named after the task, with its ARTIFACT_WRITE
// trace and the ARTIFACT_CREATED card in the chat. Returns the artifact.
Json write_output(Workspace& workspace, const std::string& owner, const Json& session, const Json& task,
                  const std::string& agent_id, const std::string& agent_name, const OutputDraft& draft);

}  // namespace zarnu::server
