#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zarnu::server {

using Json = nlohmann::json;

struct TeamMember {
  const char* id;
  const char* name;
  const char* role_en;
  const char* role_zh;
};

struct Profession {
  const char* id;
  const char* label_en;
  const char* label_zh;
  std::vector<TeamMember> members;
};

// The team kinds a project is made for, in the order the client matches them.
const std::vector<Profession>& professions();
const Profession* find_profession(const std::string& id);
// First profession whose id occurs in "{code} {name}" lower-cased; the first one otherwise.
const Profession& profession_of_project(const Json& project);

// "Intake · 接收": the bilingual role title a teammate carries.
std::string role_title(const TeamMember& m);

Json agent_catalog();
Json task_templates();
Json collaboration_templates();
Json approval_strategy_templates();
// The template with that id from the list, or null.
Json find_template(const Json& list, const std::string& id);

}  // namespace zarnu::server
