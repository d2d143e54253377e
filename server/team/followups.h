#pragma once

#include <string>

#include "store/workspace.h"

namespace zarnu::server {

// What a teammate adds to the chat after its reply when the work asked for more than an answer:
// a plan for "turn into a plan", a note on the source a source action was about, and a source
// card for a link found in a plain message. `zh` picks the language of the texts; `answer`, when
// given, is the teammate's own reply (a model's), which then is the plan.
void write_followups(Workspace& workspace, const std::string& owner, const Json& session, const Json& task,
                     const std::string& agent_id, const std::string& agent_name, bool zh,
                     const std::string& answer = {});

}  // namespace zarnu::server
