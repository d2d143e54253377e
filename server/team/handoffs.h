#pragma once

#include <string>

#include "store/workspace.h"

namespace zarnu::server {

// How many hand-offs may follow one another from one user message.
inline constexpr int kMaxHandoffDepth = 3;

// A model-driven reply that @mentions another active teammate of the chat hands that teammate a
// follow-up task (its request quotes the reply), with a hand-off record and an AI_HANDOFF event.
// Nothing happens when nobody else is mentioned or the chain is already kMaxHandoffDepth deep.
// Returns the follow-up task, or null.
Json hand_off_by_mention(Workspace& workspace, const std::string& owner, const Json& session, const Json& task,
                         const Json& from_agent, const std::string& reply, bool zh);

}  // namespace zarnu::server
