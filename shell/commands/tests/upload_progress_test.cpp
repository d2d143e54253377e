/*
 * Covers what lets a page follow and stop an upload: the progress throttle, the set of cancelled
 * ids, and upload_drop when files carry ids. With ids, each result gains a status, the page hears
 * about each file as it goes, and the drop carries on after a file fails. ReportedDrop collects
 * every message and can react to one mid-drop. The last test reaches the same behaviour through
 * the registry, calling cancel_upload from inside a running upload_drop.
 */
#include "upload_progress.h"

#include <gtest/gtest.h>

#include <map>

#include "registry.h"
#include "temp_dir.h"
#include "test_server.h"
#include "upload_drop.h"

namespace zarnu::commands {
namespace {

using namespace std::chrono_literals;
using testing::Reply;
using testing::TempDir;
using testing::TestServer;

TEST(ProgressThrottle, LetsTheFirstReportThroughThenOnePerInterval) {
  ProgressThrottle throttle(200ms);
  const ProgressThrottle::Clock::time_point start{};
  // The first report, at 0 ms, is due; later ones only once 200 ms have passed since the last one
  // let through: 199 ms falls short, 200 ms is due, 399 ms is only 199 after that, and 650 ms is
  // 450 after it.
  const std::pair<std::chrono::milliseconds, bool> steps[] = {{0ms, true},   {100ms, false}, {199ms, false},
                                                              {200ms, true}, {399ms, false}, {650ms, true}};
  for (auto [at, due] : steps) EXPECT_EQ(throttle.due(start + at), due) << at.count() << " ms";
}

TEST(UploadCancels, KeepsEarlyCancelsUntilForgottenAndOnlyTheNewestPastCapacity) {
  UploadCancels cancels(2);
  // Cancelling twice and forgetting once clears the id, so repeats do not stack.
  cancels.cancel("a");
  cancels.cancel("a");
  EXPECT_TRUE(cancels.is_cancelled("a")) << "a cancel that comes before the file starts waits for it";
  EXPECT_FALSE(cancels.is_cancelled("b"));
  cancels.forget("a");
  EXPECT_FALSE(cancels.is_cancelled("a"));

  cancels.cancel("x");
  cancels.cancel("y");
  // With room for two, the third cancel pushes out the oldest, x.
  cancels.cancel("z");
  EXPECT_FALSE(cancels.is_cancelled("x"));
  EXPECT_TRUE(cancels.is_cancelled("y"));
  EXPECT_TRUE(cancels.is_cancelled("z"));
}

// A drop of named files, with every message the page would be told.
struct ReportedDrop {
  UploadArgs args;
  UploadCancels cancels;
  std::vector<Json> messages;
  // Hook for a test to act on a message as it arrives, such as cancelling mid-send.
  std::function<void(const Json&)> on_message = [](const Json&) {};

  void name_files(std::vector<std::string> paths, std::vector<std::string> ids, std::string backend) {
    args.paths = std::move(paths);
    args.ids = std::move(ids);
    args.backend_url = std::move(backend);
    args.project_id = "proj-1";
  }

  Result<Json> run() {
    // A zero interval lets the throttle pass every report.
    return upload_drop(args, {.tell_page =
                                  [this](const Json& message) {
                                    messages.push_back(message);
                                    on_message(message);
                                  },
                              .cancels = &cancels,
                              .interval = 0ms});
  }

  std::vector<Json> messages_for(const std::string& id) const {
    std::vector<Json> of;
    for (const auto& m : messages)
      if (m["id"] == id) of.push_back(m);
    return of;
  }
};

TEST(UploadDropWithIds, ReportsEachFilesProgressAndOutcomeAndGoesOnPastAFailure) {
  TempDir dir;
  TestServer server;
  // The second reply repeats, so it answers the small file; the missing file sends no request.
  server.reply_with({Reply{200, R"({"id":"srv-big"})"}, Reply{201, R"({"success":false})"}});
  // 6 << 20 is 6291456 bytes, big enough for progress to be reported between start and end.
  const std::string big = dir.write("big.bin", std::string(6 << 20, 'x'));
  const std::string missing = (dir.path() / "gone.txt").string();
  const std::string small = dir.write("small.md", "hi");
  ReportedDrop drop;
  drop.name_files({big, missing, small}, {"it_big", "it_gone", "it_small"}, server.url());
  auto result = drop.run();
  ASSERT_TRUE(result) << result.error();

  // With ids, each entry starts with id and status, and a failed one ends with its error; the drop
  // as a whole succeeds though two of its three files failed.
  const Json expected = Json::parse(R"([
    {"id":"it_big","status":"uploaded","kind":"file","name":"big.bin","mime":"application/octet-stream",
     "size":6291456,"server_id":"srv-big","local_path":")" +
                                    big + R"("},
    {"id":"it_gone","status":"failed","kind":"file","name":"gone.txt","mime":"text/plain","size":0,
     "server_id":null,"local_path":")" +
                                    missing + R"(","error":"read failed: )" + missing +
                                    R"(: No such file or directory"},
    {"id":"it_small","status":"failed","kind":"file","name":"small.md","mime":"text/markdown","size":2,
     "server_id":null,"local_path":")" +
                                    small + R"(","error":"upload failed: 201"}])");
  EXPECT_EQ(result.value().dump(), expected.dump()) << "values and key order";

  auto of_big = drop.messages_for("it_big");
  ASSERT_GE(of_big.size(), 3u) << "a start, some progress and the end";
  EXPECT_EQ(of_big.front(),
            (Json{{"kind", "upload"}, {"id", "it_big"}, {"state", "sending"}, {"sent", 0}, {"total", 6291456}}));
  std::uint64_t last = 0;
  // Messages between the first and the last must be sending reports whose sent count rises
  // strictly and never passes the total.
  for (std::size_t i = 1; i + 1 < of_big.size(); ++i) {
    EXPECT_EQ(of_big[i]["state"], "sending");
    EXPECT_GT(of_big[i]["sent"].get<std::uint64_t>(), last) << "only news is told";
    last = of_big[i]["sent"].get<std::uint64_t>();
    EXPECT_LE(last, 6291456u);
  }
  EXPECT_EQ(of_big.back()["state"], "uploaded");
  EXPECT_EQ(of_big.back()["sent"], 6291456);
  EXPECT_EQ(of_big.back()["result"], result.value()[0]);
  // The unreadable file gets a single failed message with sent and total both 0, and its entry
  // takes text/plain from its .txt name.
  EXPECT_EQ(drop.messages_for("it_gone"), (std::vector<Json>{{{"kind", "upload"},
                                                              {"id", "it_gone"},
                                                              {"state", "failed"},
                                                              {"sent", 0},
                                                              {"total", 0},
                                                              {"result", result.value()[1]}}}))
      << "a file that cannot be read only ends";
  EXPECT_EQ(drop.messages_for("it_small").back()["state"], "failed");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(UploadDropWithIds, ACancelStopsThatFileOnlyBeforeOrWhileItIsSent) {
  TempDir dir;
  TestServer server;
  server.reply_with({Reply{200, R"({"id":"srv"})"}});
  // 32 MiB keeps the first file in flight long enough for the cancel from its first progress
  // report to land mid-send.
  const std::string first = dir.write("first.bin", std::string(32 << 20, 'a'));
  const std::string second = dir.write("second.txt", "kept");
  const std::string third = dir.write("third.txt", "never sent");
  ReportedDrop drop;
  drop.name_files({first, second, third}, {"a", "b", "c"}, server.url());
  drop.cancels.cancel("c");  // before its turn, as a page that is quicker than the drop
  // Cancels a only after some bytes have gone, so the cancel lands while it is being sent.
  drop.on_message = [&drop](const Json& m) {
    if (m["id"] == "a" && m["state"] == "sending" && m["sent"].get<std::uint64_t>() > 0) drop.cancels.cancel("a");
  };
  auto result = drop.run();
  ASSERT_TRUE(result) << result.error();
  std::map<std::string, std::string> status;
  for (const auto& entry : result.value()) status[entry["id"]] = entry["status"];
  // b is still uploaded between two cancelled files, since a cancel touches only its own id.
  EXPECT_EQ(status, (std::map<std::string, std::string>{{"a", "cancelled"}, {"b", "uploaded"}, {"c", "cancelled"}}));
  EXPECT_EQ(result.value()[0]["error"], "upload cancelled");
  EXPECT_EQ(result.value()[0]["server_id"], nullptr);
  EXPECT_LT(drop.messages_for("a").back()["sent"].get<std::uint64_t>(), 32u << 20) << "stopped part-way";
  EXPECT_EQ(drop.messages_for("c").size(), 1u) << "only its end";
  EXPECT_FALSE(drop.cancels.is_cancelled("a")) << "ended files leave nothing behind";
  EXPECT_FALSE(drop.cancels.is_cancelled("c"));
  // The third file's name never appears in any part, so the early cancel kept it off the wire.
  for (const auto& request : server.requests())
    for (const auto& part : request.parts) EXPECT_NE(part.filename, "third.txt");
}

TEST(UploadDropWithIds, CancelUploadReachesTheRunningDropThroughTheRegistry) {
  Registry registry;
  register_native_commands(registry);
  TempDir dir;
  TestServer server;
  const std::string file = dir.write("a.bin", std::string(16 << 20, 'a'));
  // The command takes camelCase keys under args; ids names the single file x.
  const Json args = {{"args", {{"paths", {file}}, {"backendUrl", server.url()}, {"projectId", "p"}, {"ids", {"x"}}}}};
  std::vector<Json> told;
  CallContext context{.tell_page = [&](const Json& message) {
    told.push_back(message);
    // On the first message, the start of x, cancel_upload goes through the same registry and finds
    // the drop still running.
    if (told.size() == 1) {
      ASSERT_TRUE(registry.invoke("cancel_upload", {{"id", "x"}}));
    }
  }};
  auto result = registry.invoke("upload_drop", args, context);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result.value()[0]["status"], "cancelled");

  // Callers that name no files hear nothing until the end and get the original results.
  told.clear();
  auto plain = registry.invoke(
      "upload_drop", {{"args", {{"paths", {file}}, {"backendUrl", server.url()}, {"projectId", "p"}}}}, context);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(plain.value()[0].contains("status"));
  EXPECT_EQ(plain.value()[0]["size"], 16 << 20);
}

}  // namespace
}  // namespace zarnu::commands
