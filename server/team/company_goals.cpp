/*
 * Finds a project's company profile memory item and turns its JSON content into a short quote of
 * vision, mission, priorities and goals, one labelled line each. company_goals_quote lists the
 * project's memory items, puts pinned items first, takes the first that is_company_profile_item
 * accepts and parses its text. company_goals_trace wraps that quote in a MEMORY_SYNC trace object.
 * Any missing project, item or parsable object, or a profile with only blank fields, gives
 * std::nullopt.
 */
#include "team/company_goals.h"

#include <algorithm>

#include "store/workspace.h"

namespace zarnu::server {
namespace {

// Either marker identifies the profile item: this exact title, or the tag below among its tags.
constexpr const char* kProfileTitle = "Zarnu company profile";
constexpr const char* kProfileTag = "zarnu-company-profile";

// Strips spaces, tabs, CR and LF from both ends. "  Grow \n" becomes "Grow", and an absent or
// all-blank member becomes empty.
std::string trimmed_text(const Json& obj, const char* key) {
  std::string s = text_of(obj, key);
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Joins the non-empty entries with "; ".
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    // Empty entries are skipped, so {"a", "", "b"} gives "a; b" with no doubled separator.
    if (p.empty()) continue;
    if (!out.empty()) out += "; ";
    out += p;
  }
  return out;
}

}  // namespace

bool is_company_profile_item(const Json& item) {
  if (text_of(item, "title") == kProfileTitle) return true;
  auto tags = item.find("tags");
  if (tags == item.end() || !tags->is_array()) return false;
  // Tags that are not strings are ignored rather than compared.
  return std::any_of(tags->begin(), tags->end(), [](const Json& t) { return t.is_string() && t == kProfileTag; });
}

std::optional<std::string> company_goals_quote(Store& store, const std::string& owner, const std::string& project_id) {
  // An empty project id returns before the store is queried.
  if (project_id.empty()) return std::nullopt;
  // The same item the client edits: pinned ones first, then the oldest.
  auto items = store.list("memory_item", owner, project_id);
  // The comparator is true only for a pinned item against an unpinned one. stable_sort therefore
  // moves pinned items first and keeps the store's order within each group.
  std::stable_sort(items.begin(), items.end(), [](const Doc& a, const Doc& b) {
    return a.body.value("pinned", false) && !b.body.value("pinned", false);
  });
  // Only the first matching item is read; any later profile items are ignored.
  auto found = std::find_if(items.begin(), items.end(), [](const Doc& d) { return is_company_profile_item(d.body); });
  if (found == items.end()) return std::nullopt;
  std::string stored = text_of(found->body, "content");
  // An empty "content" falls back to "summaryText".
  if (stored.empty()) stored = text_of(found->body, "summaryText");
  // This is the non-throwing parse. Bad or empty text yields a discarded value, which is not an
  // object, so no quote is made.
  Json profile = Json::parse(stored, nullptr, false);
  if (!profile.is_object()) return std::nullopt;

  std::vector<std::string> lines;
  if (auto vision = trimmed_text(profile, "vision"); !vision.empty()) lines.push_back("Vision: " + vision);
  if (auto mission = trimmed_text(profile, "mission"); !mission.empty()) lines.push_back("Mission: " + mission);
  std::vector<std::string> now, next;
  // Only a status of exactly "now" counts as current; any other status, or none, goes to later
  // priorities. Blank titles are pushed here, but joined drops them.
  for (const auto& p : profile.value("priorities", Json::array())) {
    if (!p.is_object()) continue;
    (text_of(p, "status") == "now" ? now : next).push_back(trimmed_text(p, "title"));
  }
  if (auto text = joined(now); !text.empty()) lines.push_back("Priorities now: " + text);
  if (auto text = joined(next); !text.empty()) lines.push_back("Later priorities: " + text);
  std::vector<std::string> goals;
  for (const auto& g : profile.value("goals", Json::array())) {
    if (!g.is_object()) continue;
    std::string title = trimmed_text(g, "title");
    if (title.empty()) continue;
    std::string metric = trimmed_text(g, "metric");
    // A goal {"title":"Revenue","metric":"10 clients"} becomes "Revenue (10 clients)"; a goal
    // without a title is dropped even if it has a metric.
    goals.push_back(metric.empty() ? title : title + " (" + metric + ")");
  }
  if (auto text = joined(goals); !text.empty()) lines.push_back("Goals: " + text);
  // A profile that parses but has every field blank still gives no quote.
  if (lines.empty()) return std::nullopt;
  std::string quote;
  // Lines are separated by "\n" with no trailing newline, for example "Vision: X\nGoals: Y".
  for (const auto& line : lines) quote += (quote.empty() ? "" : "\n") + line;
  return quote;
}

std::optional<Json> company_goals_trace(Store& store, const std::string& owner, const std::string& project_id,
                                        const std::string& agent_id) {
  auto quote = company_goals_quote(store, owner, project_id);
  if (!quote) return std::nullopt;
  Json trace = {{"traceType", "MEMORY_SYNC"},
                {"title", "Plan follows the company goals"},
                {"inputSummary", "Pinned decision: " + std::string(kProfileTitle)},
                {"outputSummary", *quote}};
  // sessionAgentId is set only when an agent id is given; the trace otherwise carries no agent.
  if (!agent_id.empty()) trace["sessionAgentId"] = agent_id;
  return trace;
}

}  // namespace zarnu::server
