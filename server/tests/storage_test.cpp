// The data folder full or read-only: writes are refused with a clear error, what is stored
// stays as it was, and writes work again once there is room (or the folder can be written),
// without a restart. Each test mounts a small tmpfs of its own in a private mount namespace:
// as root, or in an unprivileged user namespace where the system allows one; else it skips.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "test_client.h"

namespace zarnu::server::testing {
namespace {

// Judges success by the stream state after flush, so both a failed open and a failed write return
// false.
bool write_file(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Mounts made here vanish with the test's process. Must run before the test starts threads.
bool enter_private_mounts(std::string& why) {
  // Without root, a new user namespace is made in which the caller is root, which grants the right
  // to mount inside it. unshare with CLONE_NEWUSER fails in a process that already runs several
  // threads, hence the rule above.
  if (geteuid() != 0) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      why = std::string("no user namespace: ") + std::strerror(errno);
      return false;
    }
    // An unprivileged process must deny setgroups before it may write gid_map. The result is not
    // checked; only the two map writes decide success.
    write_file("/proc/self/setgroups", "deny");
    // Each map line maps one id, root inside to the caller outside, e.g. "0 1000 1" for uid 1000.
    if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      why = "cannot map the user into its namespace";
      return false;
    }
  } else if (unshare(CLONE_NEWNS) != 0) {
    why = std::string("no mount namespace: ") + std::strerror(errno);
    return false;
  }
  // Marks every mount under / private, recursively, so the tmpfs mounted later does not propagate
  // out of this namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why = std::string("cannot make the mounts private: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// A tmpfs of a fixed byte size at a temp path. If any setup step fails, skip_reason_ holds why,
// and the tests skip instead of failing.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string why;
    if (!enter_private_mounts(why)) {
      skip_reason_ = why;
      return;
    }
    // The pid in the name keeps test processes that run side by side in separate folders.
    path_ = std::filesystem::temp_directory_path() / ("zarnu-storage-" + std::to_string(getpid()));
    std::filesystem::create_directories(path_);
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
      skip_reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    // Unmounts only when setup succeeded. MNT_DETACH lets the unmount go through even while files
    // on it are still open. The directory removal ignores errors, including the empty path left
    // when the namespaces could not be entered.
    if (skip_reason_.empty()) umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& skip_reason() const { return skip_reason_; }
  std::string path() const { return path_.string(); }

  bool set_read_only(bool read_only) {
    // A remount changes only the flags of the mounted tmpfs. Passing false leaves MS_RDONLY out,
    // which makes it writable again.
    unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
    return mount(nullptr, path_.c_str(), nullptr, flags, nullptr) == 0;
  }
  // Takes every free byte with one file.
  void fill() {
    int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    std::string chunk(64 * 1024, 'x');
    // Writes 64 KiB chunks until write stops making progress. The last write may be partial; the
    // next one returns -1, and the assertion below expects ENOSPC. On a 4 MiB disk this takes
    // about 64 chunks, fewer by what the server already stored.
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  // Deleting the single filler file gives all of its space back at once.
  void free_space() { std::filesystem::remove(path_ / "filler"); }

 private:
  std::filesystem::path path_;
  std::string skip_reason_;
};

// Starts from the in-memory test options but keeps data on disk in the given folder. This puts the
// database and uploads on the small tmpfs.
Options on_disk(const std::string& folder) {
  Options o = TestServer::memory_options();
  o.memory = false;
  o.data_dir = folder;
  return o;
}

// The URI opens the database read-only, so the check itself writes nothing. It returns "ok" for a
// sound database, the first row of the report otherwise, or "cannot open" when prepare or step
// fails.
std::string integrity_of(const std::string& db) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(("file:" + db + "?mode=ro").c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  std::string result = "cannot open";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(raw);
  return result;
}

// The content is size bytes of 'm', which lets a test choose how much a write needs, e.g. 600 KiB
// once the disk is full.
Reply remember(ApiClient& api, const std::string& project, const std::string& title, std::size_t size) {
  return api.post("/workspace/projects/" + project + "/memory-items",
                  {{"title", title}, {"content", std::string(size, 'm')}});
}

std::vector<std::string> memory_titles(ApiClient& api, const std::string& project) {
  std::vector<std::string> titles;
  const Json items = api.get("/workspace/projects/" + project + "/memory-items?limit=100").data()["items"];
  for (const auto& item : items) titles.push_back(item["title"]);
  return titles;
}

// Sends the file and the project id as a multipart form, with the bearer token and the CSRF
// header. Returns 0 when no response arrived.
int upload(ApiClient& api, const std::string& project, const std::string& bytes) {
  httplib::MultipartFormDataItems parts = {{"file", bytes, "notes.bin", "application/octet-stream"},
                                           {"projectId", project, "", ""}};
  auto res = api.http.Post("/workspace/artifacts/upload",
                           {{"Authorization", "Bearer " + api.token}, {"X-CSRF-Token", api.csrf}}, parts);
  return res ? res->status : 0;
}

TEST(Storage, AFullDiskRefusesWritesWith507AndTakesThemAgainOnceThereIsRoom) {
  SmallDisk disk(4 * 1024 * 1024);
  if (!disk.skip_reason().empty()) GTEST_SKIP() << disk.skip_reason();
  TestServer server(on_disk(disk.path()));
  ApiClient api(server.port());
  api.login_qa();
  const std::string project = api.first_project_id();
  ASSERT_EQ(remember(api, project, "Kept", 10).status, 201);
  ASSERT_EQ(upload(api, project, std::string(20000, 'k')), 201);

  // With no free byte left, both a 600 KiB memory item and a 600 KiB upload must be refused with
  // 507 while the server keeps running.
  disk.fill();
  Reply refused = remember(api, project, "Too much", 600 * 1024);
  EXPECT_EQ(refused.status, 507) << refused.raw;
  EXPECT_EQ(refused.body.value("success", true), false);
  EXPECT_EQ(refused.error(), "STORAGE_FULL");
  EXPECT_NE(refused.body.value("message", "").find("disk is full"), std::string::npos);
  EXPECT_EQ(upload(api, project, std::string(600 * 1024, 'u')), 507);

  // Reads go on, and nothing stored was touched.
  EXPECT_EQ(memory_titles(api, project), std::vector<std::string>{"Kept"});
  Json uploads = api.get("/workspace/artifacts?projectId=" + project).data()["items"];
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0]["sizeBytes"], 20000);
  EXPECT_EQ(integrity_of(disk.path() + "/zarnu.db"), "ok");

  // Freeing the filler must be enough for the very same sizes to succeed, without a restart. The
  // listing shows the newest item first.
  disk.free_space();
  EXPECT_EQ(remember(api, project, "After", 600 * 1024).status, 201);
  EXPECT_EQ(upload(api, project, std::string(600 * 1024, 'u')), 201);
  EXPECT_EQ(memory_titles(api, project), (std::vector<std::string>{"After", "Kept"}));
}

TEST(Storage, AReadOnlyDataFolderServesReadsRefusesWritesWith503AndWritesOnceWritable) {
  SmallDisk disk(4 * 1024 * 1024);
  if (!disk.skip_reason().empty()) GTEST_SKIP() << disk.skip_reason();
  std::string token, csrf, project;
  {
    TestServer server(on_disk(disk.path()));
    ApiClient api(server.port());
    api.login_qa();
    project = api.first_project_id();
    ASSERT_EQ(remember(api, project, "Kept", 10).status, 201);
    token = api.token;
    csrf = api.csrf;
  }
  ASSERT_TRUE(disk.set_read_only(true)) << std::strerror(errno);

  TestServer server(on_disk(disk.path()));
  ApiClient api(server.port());
  // The test relies on the login from the first server still being valid for a second server on
  // the same folder.
  api.token = token;
  api.csrf = csrf;
  EXPECT_EQ(memory_titles(api, project), std::vector<std::string>{"Kept"});
  Reply refused = remember(api, project, "Refused", 10);
  EXPECT_EQ(refused.status, 503) << refused.raw;
  EXPECT_EQ(refused.error(), "STORAGE_UNAVAILABLE");
  EXPECT_NE(refused.body.value("message", "").find("cannot write"), std::string::npos);
  // Creating a task also needs a write, so it too is refused with 503.
  EXPECT_EQ(api.post("/workspace/tasks", {{"sessionId", api.first_session_id()}, {"inputText", "x"}}).status, 503);

  // The same server keeps running; writes must work again as soon as the folder is writable.
  ASSERT_TRUE(disk.set_read_only(false)) << std::strerror(errno);
  EXPECT_EQ(remember(api, project, "Written", 10).status, 201);
  EXPECT_EQ(memory_titles(api, project), (std::vector<std::string>{"Written", "Kept"}));
}

}  // namespace
}  // namespace zarnu::server::testing
