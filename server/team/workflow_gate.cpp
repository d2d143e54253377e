/*
 * Turns a workflow's human step into two things: a trace for each AI step in front of it, and the
 * fields of the approval a person must give there. run_steps_before_gate walks the workflow nodes
 * in their stored order and stops at the gate. gate_approval_fields builds the approval's title,
 * summary and deciders from the gate node alone. Both titles use only the part of a label before "
 * · ".
 */
#include "team/workflow_gate.h"

namespace zarnu::server {

namespace {

// The bilingual step label "Review · 复核" as its English half.
std::string english_label(const std::string& label) { return label.substr(0, label.find(" · ")); }

// A gate's own approvalTitle wins. Otherwise the title comes from the English half of its label:
// label "Review · 复核" gives "Approval needed · Review", and an empty label gives just "Approval
// needed".
std::string approval_title(const Json& gate) {
  std::string title = text_of(gate, "approvalTitle");
  if (!title.empty()) return title;
  std::string label = english_label(text_of(gate, "label"));
  return "Approval needed" + (label.empty() ? std::string() : " · " + label);
}

}  // namespace

void run_steps_before_gate(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                           const Json& gate) {
  Json wf = workspace.workflow(owner, session);
  const Json& nodes = wf["workflowNodes"];
  const Json& key_map = wf["agentKeyMap"];
  std::string gate_key = text_of(gate, "key");
  if (!nodes.is_array()) return;
  for (const auto& node : nodes) {
    // The walk ends at the gate itself or at any earlier human step, so AI steps after a first
    // human step get no traces here.
    if (text_of(node, "key") == gate_key || text_of(node, "type") == "HUMAN_GATE") break;
    if (text_of(node, "type") != "AI") continue;
    std::string agent_id = text_of(key_map, text_of(node, "agentKey").c_str());
    std::string agent_name = "AI";
    // The mapped id is kept only when it resolves to a session_agent of the same owner. Otherwise
    // the trace goes out under the name "AI" with no sessionAgentId.
    if (auto a = workspace.store().get(agent_id); a && a->kind == "session_agent" && a->owner == owner) {
      agent_name = text_of(a->body, "name", agent_name);
    } else {
      agent_id.clear();
    }
    std::string label = english_label(text_of(node, "label", text_of(node, "key")));
    Json trace = {{"traceType", "MODEL_EXECUTION"},
                  {"title", agent_name + " · " + label},
                  {"inputSummary", text_of(node, "description")},
                  {"outputSummary", "Step done; handed on along the workflow"},
                  {"metadata", {{"workflowNodeKey", node["key"]}, {"workflowStep", true}}}};
    if (!agent_id.empty()) trace["sessionAgentId"] = agent_id;
    workspace.add_trace(owner, task, trace);
  }
}

Json gate_approval_fields(const Json& gate, const std::string& task_title) {
  std::string title = approval_title(gate);
  Json fields = {{"title", title},
                 {"summary", title + ": " + task_title},
                 {"workflowNodeKey", text_of(gate, "key")},
                 {"targetUserIds", Json::array()},
                 {"targetLabels", Json::array()}};
  // Only string entries are copied. A missing or non-array field leaves that list empty.
  for (const char* key : {"targetUserIds", "targetLabels"}) {
    if (!gate.contains(key) || !gate[key].is_array()) continue;
    for (const auto& v : gate[key]) {
      if (v.is_string()) fields[key].push_back(v);
    }
  }
  return fields;
}

}  // namespace zarnu::server
