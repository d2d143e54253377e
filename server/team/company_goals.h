#pragma once

#include <optional>
#include <string>

#include "store/store.h"

namespace zarnu::server {

// True for the project memory item that holds the company profile.
bool is_company_profile_item(const Json& item);

// The company goals the user set for a project, as the team quotes them when it plans: read
// from the project's "Zarnu company profile" memory item (pinned, tagged
// "zarnu-company-profile", its content the profile as JSON). Nothing while none is stored or
// the stored text is not a profile.
std::optional<std::string> company_goals_quote(Store& store, const std::string& owner, const std::string& project_id);

// The trace a teammate leaves when its plan follows the company goals; nothing without goals.
std::optional<Json> company_goals_trace(Store& store, const std::string& owner, const std::string& project_id,
                                        const std::string& agent_id);

}  // namespace zarnu::server
