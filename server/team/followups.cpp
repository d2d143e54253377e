/*
 * Turns a finished teammate reply into extra chat output chosen by the task. A work package of
 * kind "advance" with intent "turn_into_plan" gets an AI_PLAN event. A kind starting "source-"
 * gets a SOURCE_NOTE event about the source its hint names. Any other task whose input holds an
 * http(s) link gets a source-collector trace plus a SOURCE_COLLECTED event. Only the first branch
 * that applies runs, and texts are Chinese or English by the zh flag.
 */
#include "team/followups.h"

#include <cstdint>
#include <cstdio>

namespace zarnu::server {
namespace {

// A stable id for a link, so the same link is the same source every time it is found.
std::string source_id_for(const std::string& url) {
  std::uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  for (unsigned char c : url) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char out[24];
  // Only the low 48 bits are kept, as exactly 12 zero-padded hex digits; with "src_" and the
  // terminator that is 17 chars, inside the 24-byte buffer, and the same URL always yields the
  // same id.
  std::snprintf(out, sizeof out, "src_%012llx", static_cast<unsigned long long>(hash & 0xffffffffffffULL));
  return out;
}

std::string first_link(const std::string& text) {
  for (const char* scheme : {"https://", "http://"}) {
    auto pos = text.find(scheme);
    if (pos == std::string::npos) continue;
    auto end = text.find_first_of(" \t\r\n\"'<>", pos);
    std::string url = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    while (!url.empty() && (url.back() == '.' || url.back() == ',' || url.back() == ')')) url.pop_back();
    if (url.size() > std::string(scheme).size()) return url;
  }
  return {};
}

// "https://docs.example.com/q3-plan/" reads as "docs.example.com/q3-plan".
std::string link_title(const std::string& url) {
  // Assumes the URL contains "://", as every link returned by first_link does.
  std::string rest = url.substr(url.find("://") + 3);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  return rest;
}

// The source text of a source action: its prompt ends with the title and, on the next line, the url.
std::string source_title_of(const std::string& input) {
  // Without a blank line there is no title, and write_followups then falls back to the source id.
  auto pos = input.find("\n\n");
  if (pos == std::string::npos) return {};
  std::string rest = input.substr(pos + 2);
  return rest.substr(0, rest.find('\n'));
}

// Shared shape of every event this file writes, attributed to the teammate and tied to the task's
// id.
Json ai_event(const Json& task, const std::string& agent_id, const std::string& agent_name, const char* type,
              const std::string& title, const std::string& body, Json payload) {
  return {{"eventType", type},    {"actorKind", "AI_AGENT"}, {"actorId", agent_id}, {"actorLabel", agent_name},
          {"taskId", task["id"]}, {"title", title},          {"body", body},        {"payload", std::move(payload)}};
}

// Canned plan used only when the model gave no answer; the subject fills step 1.
std::string plan_for(const std::string& subject, bool zh) {
  if (zh) {
    return "1. 明确目标：" + subject +
           "\n2. 列出需要的材料和负责人\n3. 起草第一版并交给队友复核\n4. 对照目标检查结果，关闭未决问题";
  }
  return "1. Confirm the goal: " + subject +
         "\n2. List what is needed and who owns each part\n3. Draft a first version and pass it on for review\n"
         "4. Check the result against the goal and close the open questions";
}

std::string source_note(const std::string& action, const std::string& title, bool zh) {
  if (zh) return "关于「" + title + "」的" + action + "结果已整理好，可以继续对这条资料操作。";
  return "Here is the " + action + " of \"" + title + "\". You can keep working with this source.";
}

}  // namespace

void write_followups(Workspace& workspace, const std::string& owner, const Json& session, const Json& task,
                     const std::string& agent_id, const std::string& agent_name, bool zh, const std::string& answer) {
  const std::string kind = text_of(task, "workPackageKind");
  const Json hint = task.contains("workPackageHint") && task["workPackageHint"].is_object() ? task["workPackageHint"]
                                                                                            : Json::object();
  const std::string input = text_of(task, "inputText");

  if (kind == "advance" && text_of(hint, "intent") == "turn_into_plan") {
    std::string subject = text_of(task, "title");
    // A task titled "Follow up: X" plans for X itself; 11 is the length of that prefix.
    if (subject.rfind("Follow up: ", 0) == 0) subject = subject.substr(11);
    std::string plan = answer.empty() ? plan_for(subject, zh) : answer;
    workspace.add_event(owner, session,
                        ai_event(task, agent_id, agent_name, "AI_PLAN", zh ? "计划" : "Plan", plan,
                                 {{"planText", plan}, {"workPackageKind", kind}}));
    return;
  }

  if (kind.rfind("source-", 0) == 0) {
    std::string source_id = text_of(hint, "sourceId");
    // Without a source id there is nothing to attach the note to, and the link branch below is not
    // tried either.
    if (source_id.empty()) return;
    // The action is what follows "source-" (7 chars), e.g. kind "source-summary" gives action
    // "summary".
    std::string action = kind.substr(7);
    std::string title = source_title_of(input);
    if (title.empty()) title = source_id;
    Json payload = {{"sourceId", source_id}, {"sourceTitle", title}, {"sourceAction", action}};
    if (auto url = text_of(hint, "sourceUrl"); !url.empty()) payload["sourceUrl"] = url;
    workspace.add_event(
        owner, session,
        ai_event(task, agent_id, agent_name, "SOURCE_NOTE", title, source_note(action, title, zh), std::move(payload)));
    return;
  }

  // Browser QA work gets no source card, whether it is flagged by kind or by a "/browser_qa"
  // command at the start of the input.
  if (kind == "browser_qa" || input.rfind("/browser_qa", 0) == 0) return;
  std::string url = first_link(input);
  if (url.empty()) return;
  // The trace and the event carry the same id, so both refer to one source, and a link found again
  // maps to that id.
  std::string source_id = source_id_for(url);
  workspace.add_trace(owner, task,
                      {{"traceType", "TOOL_RESULT"},
                       {"toolName", "source-collector"},
                       {"sessionAgentId", agent_id},
                       {"title", "Source collected"},
                       {"outputSummary", url},
                       {"metadata", {{"sourceId", source_id}, {"sources", Json::array({url})}}}});
  workspace.add_event(owner, session,
                      ai_event(task, agent_id, agent_name, "SOURCE_COLLECTED", link_title(url),
                               zh ? "已把这个链接收为资料：" + url : "Saved this link as a source: " + url,
                               {{"sourceId", source_id}, {"sourceTitle", link_title(url)}, {"sourceUrl", url}}));
}

}  // namespace zarnu::server
