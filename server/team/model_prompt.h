#pragma once

#include <string>

#include "model/prompt.h"
#include "store/workspace.h"

namespace zarnu::server {

// What a teammate driven by a model is told for one task. The instructions carry who it is (name,
// role, responsibility, the teammates it can hand work to), the chat memory (unless its growth
// profile turned private memory off), its own training notes and corrections, its growth
// profile and skill contract, the company goals, and the project memories it looks at first.
// The history is the chat's messages before the task, without the ones this teammate was told
// to forget; the request is the task's text with its attached text files (other files are named
// with their type).
Prompt build_prompt(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                    const Json& agent, bool zh);

}  // namespace zarnu::server
