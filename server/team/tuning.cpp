/*
 * Reads how the user tuned a teammate in the chat memory and turns it into project-memory
 * retrieval and trace steps. agent_tuning looks the teammate up in the growth-profile and
 * skill-contract maps through find_agent_entry, which tries exact keys before a fuzzy match on
 * normalized_text. retrieve_project_memory filters and ranks memory items under a growth profile.
 * The two trace functions reread the chat memory on each call and write a MEMORY_SYNC trace only
 * when they find a growth profile, or a contract with a note.
 */
#include "team/tuning.h"

#include <algorithm>
#include <cctype>

namespace zarnu::server {
namespace {

// Returns a reference to one shared static null for non-objects and missing keys, so callers can
// read nested members without copying and without checking each level first.
const Json& member(const Json& obj, const char* key) {
  static const Json none = nullptr;
  if (!obj.is_object()) return none;
  auto it = obj.find(key);
  return it == obj.end() ? none : *it;
}

// The order of these keys decides which exact key wins in find_agent_entry; empty fields are left
// out.
std::vector<std::string> identity_candidates(const Json& agent) {
  std::vector<std::string> out;
  for (const char* key : {"baseAgentId", "name", "id"}) {
    std::string value = text_of(agent, key);
    if (!value.empty()) out.push_back(value);
  }
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Example: "12.4" parses to 12.4, min with 50 keeps it, and +0.5 rounds it to 12; 80 gives 50; 0,
// 0.7, a non-numeric string or a missing member give the default 5.
std::size_t depth_of(const Json& growth) {
  const Json& v = member(growth, "maxProjectMemoryItems");
  double n = v.is_number() ? v.get<double>() : 0;
  if (v.is_string()) {
    try {
      n = std::stod(v.get<std::string>());
    } catch (const std::exception&) {
      n = 0;
    }
  }
  // Written as !(n >= 1) so that a NaN parsed by stod also falls back to 5.
  if (!(n >= 1)) return 5;
  return static_cast<std::size_t>(std::min(n, 50.0) + 0.5);
}

bool flag_or(const Json& obj, const char* key, bool fallback) {
  const Json& v = member(obj, key);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

double importance(const Json& item) {
  const Json& v = member(item, "importanceScore");
  return v.is_number() ? v.get<double>() : 0;
}

// Joins with a comma and a blank only; no quotes are added.
std::string quoted_list(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& v : values) out += (out.empty() ? "" : ", ") + v;
  return out;
}

}  // namespace

std::string normalized_text(const std::string& text) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the UTF-8 sequence length, clamped so a sequence cut off at the end is
    // not read past. Only ASCII letters and digits and three-byte code points in U+4E00..U+9FFF
    // are kept; every other character, two- and four-byte ones included, just marks a gap.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    len = std::min(len, text.size() - i);
    bool keep = false;
    if (len == 1) {
      keep = std::isalnum(c) != 0;
    } else if (len == 3) {
      unsigned cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                    (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
      keep = cp >= 0x4E00 && cp <= 0x9FFF;
    }
    if (keep) {
      // A gap turns into a blank only between kept characters, so leading and trailing separators
      // vanish and a run of them becomes one blank: "  Code-Reviewer!" gives "code reviewer".
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out += len == 1 ? std::string(1, static_cast<char>(std::tolower(c))) : text.substr(i, len);
    } else {
      gap = true;
    }
    i += len;
  }
  return out;
}

Json find_agent_entry(const Json& map, const std::vector<std::string>& candidates) {
  // A non-object map, such as the null that member() gives for a missing key, means the teammate
  // is untuned.
  if (!map.is_object()) return nullptr;
  // Exact keys are tried for every candidate before any fuzzy match, so an entry filed under the
  // base agent id beats one whose fields merely mention the name.
  for (const auto& c : candidates) {
    auto it = map.find(c);
    if (it != map.end() && it->is_object()) return *it;
  }
  std::vector<std::string> needles;
  for (const auto& c : candidates) {
    // Empty normalized candidates are dropped because an empty needle would be found in every
    // haystack.
    std::string n = normalized_text(c);
    if (!n.empty()) needles.push_back(n);
  }
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it->is_object()) continue;
    // The haystack joins the normalized key and identity fields with blanks, and a needle matches
    // as a substring, so "reviewer" finds an entry keyed "Code Reviewer". Entries are visited in
    // the Json object's own order and the first match wins.
    std::string hay = normalized_text(it.key());
    for (const char* key : {"agentId", "agentName", "name", "skillPackageId", "skillPackageLabel"}) {
      hay += " " + normalized_text(text_of(*it, key));
    }
    for (const auto& n : needles) {
      if (hay.find(n) != std::string::npos) return *it;
    }
  }
  return nullptr;
}

AgentTuning agent_tuning(const Json& memory, const Json& agent) {
  AgentTuning tuning;
  // A non-object agent gets both members null without the memory being read.
  if (!agent.is_object()) return tuning;
  const Json& style = member(memory, "preferredStyle");
  auto candidates = identity_candidates(agent);
  tuning.growth = find_agent_entry(member(style, "agentGrowthProfiles"), candidates);
  tuning.contract = find_agent_entry(member(style, "agentSkillContracts"), candidates);
  return tuning;
}

MemoryRetrieval retrieve_project_memory(const std::vector<Json>& memory_items, const Json& growth) {
  MemoryRetrieval out;
  // The depth is set even when project memory is off, so the trace can still report it.
  out.depth = depth_of(growth);
  if (!flag_or(growth, "useProjectMemory", true)) return out;
  bool pinned_only = flag_or(growth, "pinnedOnly", false);
  std::vector<std::string> tags;
  // Preferred tags are lowercased here and item tags at comparison, so tag matching ignores ASCII
  // case.
  for (const auto& t : member(growth, "preferredTags")) {
    if (t.is_string() && !t.get<std::string>().empty()) tags.push_back(lower(t.get<std::string>()));
  }
  auto tagged = [&](const Json& item) {
    for (const auto& t : member(item, "tags")) {
      if (t.is_string() && std::find(tags.begin(), tags.end(), lower(t.get<std::string>())) != tags.end()) return true;
    }
    return false;
  };
  std::vector<Json> pool;
  for (const auto& item : memory_items) {
    // Rejected items never count toward available; with pinnedOnly, unpinned items are dropped
    // before sorting too.
    if (text_of(item, "approvalStatus") == "REJECTED") continue;
    if (pinned_only && !flag_or(item, "pinned", false)) continue;
    pool.push_back(item);
  }
  out.available = pool.size();
  // Stable, so ties keep the input order. Example with depth 2: A (pinned, 0.3), B (tagged, 0.1)
  // and C (0.9) sort as B, A, C, and C is cut.
  std::stable_sort(pool.begin(), pool.end(), [&](const Json& a, const Json& b) {
    bool ta = tagged(a), tb = tagged(b);
    if (ta != tb) return ta;
    bool pa = flag_or(a, "pinned", false), pb = flag_or(b, "pinned", false);
    if (pa != pb) return pa;
    return importance(a) > importance(b);
  });
  // available keeps the count from before the cut, so the trace can say "2 of 7".
  if (pool.size() > out.depth) pool.resize(out.depth);
  out.items = std::move(pool);
  return out;
}

void trace_growth_profile(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                          const Json& agent) {
  // The chat memory is read again here rather than passed in by the caller.
  AgentTuning tuning = agent_tuning(workspace.session_memory(owner, session), agent);
  const Json& growth = tuning.growth;
  if (growth.is_null()) return;
  std::vector<Json> items;
  // Memory items of the task's project for this owner; only their bodies go to retrieval.
  for (auto& d : workspace.store().list("memory_item", owner, text_of(task, "projectId"), true)) {
    items.push_back(d.body);
  }
  MemoryRetrieval found = retrieve_project_memory(items, growth);
  std::string name = text_of(agent, "name", "The AI");
  bool project = flag_or(growth, "useProjectMemory", true);
  bool session_memory = flag_or(growth, "useSessionMemory", true);
  bool pinned_only = flag_or(growth, "pinnedOnly", false);

  std::vector<std::string> tags, titles;
  Json ids = Json::array();
  for (const auto& t : member(growth, "preferredTags")) {
    if (t.is_string()) tags.push_back(t.get<std::string>());
  }
  for (const auto& item : found.items) {
    ids.push_back(item.value("id", std::string()));
    titles.push_back(text_of(item, "title"));
  }
  std::string summary;
  if (!project) {
    summary = "0 project memories retrieved: project memory is off in " + name + "'s growth profile";
  } else {
    // Example: "2 of 7 project memories retrieved (growth profile depth 5, tags first: ux, api):
    // Brief, Glossary". The tags are listed as typed, not lowercased.
    summary = std::to_string(found.items.size()) + " of " + std::to_string(found.available) +
              " project memories retrieved (growth profile depth " + std::to_string(found.depth) +
              (pinned_only ? ", pinned only" : "") + (tags.empty() ? "" : ", tags first: " + quoted_list(tags)) + ")";
    if (!titles.empty()) summary += ": " + quoted_list(titles);
  }
  // Appended to either form of the summary.
  if (!session_memory) summary += ". Private chat memory is off";
  workspace.add_trace(owner, task,
                      {{"traceType", "MEMORY_SYNC"},
                       {"sessionAgentId", text_of(agent, "id")},
                       {"title", "Project memory retrieved"},
                       {"inputSummary", text_of(growth, "perspectiveLabel")},
                       {"outputSummary", summary},
                       {"metadata",
                        {{"source", "agentGrowthProfiles"},
                         {"retrievedCount", found.items.size()},
                         {"maxProjectMemoryItems", found.depth},
                         {"memoryItemIds", ids},
                         {"preferredTags", tags},
                         {"pinnedOnly", pinned_only},
                         {"useSessionMemory", session_memory},
                         {"useProjectMemory", project}}}});
}

void trace_skill_contract(Workspace& workspace, const std::string& owner, const Json& task, const Json& session,
                          const Json& agent) {
  AgentTuning tuning = agent_tuning(workspace.session_memory(owner, session), agent);
  const Json& contract = tuning.contract;
  std::string note = text_of(contract, "note");
  // A teammate without a contract, or whose contract has no note, gets no trace.
  if (note.empty()) return;
  std::string name = text_of(agent, "name", "The AI");
  // The fallback label is used only in the summary text; the metadata keeps the label as stored,
  // empty or not.
  std::string label = text_of(contract, "skillPackageLabel", "its first skill package");
  workspace.add_trace(owner, task,
                      {{"traceType", "MEMORY_SYNC"},
                       {"sessionAgentId", text_of(agent, "id")},
                       {"title", "Skill contract applied"},
                       {"outputSummary", name + " replies under the tuned SKILL.md (" + label + "): \"" + note + "\""},
                       {"metadata",
                        {{"source", "agentSkillContracts"},
                         {"skillPackageId", text_of(contract, "skillPackageId")},
                         {"skillPackageLabel", text_of(contract, "skillPackageLabel")},
                         {"note", note}}}});
}

}  // namespace zarnu::server
