// Fills a fresh zarnu-server database for the soak: USERS password accounts (soakN@example.test)
// sharing CHATS chats of EVENTS messages each, alternating the user's words and a teammate's
// reply, written through the server's own store in one transaction per chat.
//   zarnu-soak-seed DB USERS CHATS EVENTS PASSWORD
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "store/accounts.h"
#include "store/workspace.h"

using namespace zarnu::server;

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: zarnu-soak-seed DB USERS CHATS EVENTS PASSWORD\n";
    return 2;
  }
  const int users = std::atoi(argv[2]), chats = std::atoi(argv[3]), events = std::atoi(argv[4]);
  const std::string password = argv[5];
  if (users < 1 || chats < users || events < 0) {
    std::cerr << "zarnu-soak-seed: USERS ≥ 1, CHATS ≥ USERS, EVENTS ≥ 0\n";
    return 2;
  }
  Store store(argv[1]);
  Workspace workspace(store);
  std::vector<std::pair<std::string, Doc>> owners;  // user id, project
  for (int u = 1; u <= users; ++u) {
    std::string email = "soak" + std::to_string(u) + "@example.test";
    if (auto why = add_password_user(store, email, password)) {
      std::cerr << "zarnu-soak-seed: " << email << ": " << *why << "\n";
      return 1;
    }
    std::string id = store.user_by_email(email)->id;
    Json project = workspace.create_project(id, "Soak " + std::to_string(u), "");
    owners.emplace_back(id, workspace.require("project", project["id"], id));
  }
  for (int c = 0; c < chats; ++c) {
    const auto& [owner, project] = owners[static_cast<std::size_t>(c % users)];
    store.transaction([&] {
      Json session = workspace.create_session(owner, project, "Soak chat " + std::to_string(c + 1),
                                              {{"sessionMode", "CHAT"}}, true);
      for (int e = 0; e < events; ++e) {
        bool mine = e % 2 == 0;
        workspace.add_event(owner, session,
                            {{"eventType", mine ? "USER_MESSAGE" : "AI_MESSAGE"},
                             {"actorKind", mine ? "USER" : "AGENT"},
                             {"body", "Message " + std::to_string(e + 1) +
                                          " of the soak: a line of ordinary length that a chat would carry."}});
      }
    });
  }
  std::cout << "seeded " << users << " users, " << chats << " chats, " << events << " events each\n";
  return 0;
}
