/*
 * Runs eight clients at once against one test server, all signed into the same account, each
 * cycling through posting a memory item, patching a session's memory and listing sessions and
 * memory items. The owner then reads every item back to confirm no write was lost or merged.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "test_client.h"

namespace zarnu::server::testing {
namespace {

// Eight clients with 200 requests each at the same time: no request fails and every write is kept.
TEST(Load, EightClientsTwoHundredRequestsEach) {
  TestServer server;
  ApiClient owner(server.port());
  owner.login_qa();
  std::string project = owner.first_project_id();
  std::string session = owner.first_session_id();

  // Only every fourth request (i % 4 == 0) posts an item, so 8 × 200 / 4 = 400 items should exist
  // at the end.
  constexpr int kClients = 8, kRequests = 200;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c) {
    // c is captured by value because the loop changes it while threads run; failures is atomic
    // because every thread increments it.
    threads.emplace_back([&, c] {
      ApiClient api(server.port());
      api.login_qa();  // concurrent sign-ins into the same account
      for (int i = 0; i < kRequests; ++i) {
        Reply r;
        switch (i % 4) {
          case 0:
            r = api.post("/workspace/projects/" + project + "/memory-items",
                         {{"content", "note " + std::to_string(c) + "-" + std::to_string(i)}, {"tags", {"load"}}});
            break;
          case 1:
            r = api.patch("/workspace/sessions/" + session + "/memory",
                          {{"summaryText", "client " + std::to_string(c)}});
            break;
          case 2:
            r = api.get("/workspace/sessions?limit=80&slim=true&withTotal=false");
            break;
          default:
            r = api.get("/workspace/projects/" + project + "/memory-items?limit=5");
            break;
        }
        if (r.status < 200 || r.status > 299) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // A limit of 500 is above the expected 400, so one page holds every item.
  Json items = owner.get("/workspace/projects/" + project + "/memory-items?limit=500").data();
  EXPECT_EQ(items["summary"]["total"], kClients * kRequests / 4);
  std::set<std::string> contents;
  for (auto& item : items["items"]) contents.insert(item["content"].get<std::string>());
  // Each content string is unique to its client and request, so a set of 400 rules out duplicated
  // or overwritten writes.
  EXPECT_EQ(contents.size(), static_cast<std::size_t>(kClients * kRequests / 4));
}

}  // namespace
}  // namespace zarnu::server::testing
