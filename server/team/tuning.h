#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/workspace.h"

namespace zarnu::server {

// How the user tuned one teammate in a chat: its entries in the chat memory's per-AI maps
// ("agentGrowthProfiles", "agentSkillContracts" under `preferredStyle`), filed by the AI's profile
// id (the catalogue agent it was made from, else its own id). Null members when not tuned.
struct AgentTuning {
  Json growth = nullptr;
  Json contract = nullptr;
};

// Lower case; every run of characters other than a-z, 0-9 and CJK ideographs becomes one blank.
std::string normalized_text(const std::string& text);

// The entry filed under one of the candidates, else the first entry whose key or identity
// fields name one of them; null when none does.
Json find_agent_entry(const Json& map, const std::vector<std::string>& candidates);

AgentTuning agent_tuning(const Json& memory, const Json& agent);

// The project memories a teammate retrieves for a task: tagged ones first, then pinned, then the
// most important, as deep as its growth profile allows (5 without one), none when the profile
// turned project memory off.
struct MemoryRetrieval {
  std::vector<Json> items;
  std::size_t depth = 0;
  std::size_t available = 0;
};
MemoryRetrieval retrieve_project_memory(const std::vector<Json>& memory_items, const Json& growth);

// Trace steps of the simulated team. Both write nothing for a teammate the user has not tuned.
void trace_growth_profile(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                          const Json& agent);
void trace_skill_contract(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                          const Json& agent);

}  // namespace zarnu::server
