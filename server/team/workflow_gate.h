#pragma once

#include <string>

#include "store/workspace.h"

namespace zarnu::server {

// A chat whose workflow has a human step stops new work at that step: the AI steps ahead of it
// do their part first, then a person is asked to approve.

// Leaves one trace per AI step of the chat's workflow that comes before the human step `gate`
// (in the workflow's order), each by the teammate its agent key maps to.
void run_steps_before_gate(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                           const Json& gate);

// What the approval raised at the human step carries: its title, the step and its deciders.
Json gate_approval_fields(const Json& gate, const std::string& task_title);

}  // namespace zarnu::server
