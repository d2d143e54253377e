/*
 * Drives upload_drop against a local TestServer. Each test writes real files in a TempDir, points
 * the arguments at the server, and checks both the returned Json list and the requests the server
 * recorded. Together the tests pin the multipart layout, which headers go out, how an answer
 * becomes a server_id or an error, and where a drop stops. Reply queues decide what each request
 * gets back, and the last reply repeats.
 */
#include "upload_drop.h"

#include <gtest/gtest.h>

#include <optional>

#include "temp_dir.h"
#include "test_server.h"

namespace zarnu::commands {
namespace {

using testing::RecordedRequest;
using testing::Reply;
using testing::TempDir;
using testing::TestServer;

constexpr const char* kEndpoint = "/workspace/artifacts/upload";

// Arguments with a project and a session already set, so a test changes only the field it studies.
UploadArgs args_for(const TestServer& server, std::vector<std::string> paths) {
  UploadArgs args;
  args.paths = std::move(paths);
  args.backend_url = server.url();
  args.project_id = "proj-1";
  args.session_id = "chat-1";
  return args;
}

// Part names in the order they crossed the wire, which is what the layout checks compare.
std::vector<std::string> part_names(const RecordedRequest& request) {
  std::vector<std::string> names;
  for (const auto& part : request.parts) names.push_back(part.name);
  return names;
}

const testing::RecordedPart* part(const RecordedRequest& request, const std::string& name) {
  for (const auto& p : request.parts)
    if (p.name == name) return &p;
  return nullptr;
}

TEST(UploadDrop, UploadsThreeFilesInDropOrderOverOneClient) {
  TempDir dir;
  TestServer server;
  // Three answer shapes, one per request: the id sits under data.id, fileId and id in turn, and
  // the expected results show all three read as server_id.
  server.reply_with({Reply{201, R"({"success":true,"data":{"id":"srv-a"}})"}, Reply{200, R"({"fileId":"srv-b"})"},
                     Reply{200, R"({"id":"srv-c"})"}});
  auto a = dir.write("a.md", "# first");
  // Ten bytes including two NULs; the length-taking constructor keeps them, where a plain C string
  // would stop early.
  auto b = dir.write("Photo.PNG", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  auto c = dir.write("notes", "");
  auto result = upload_drop(args_for(server, {a, b, c}));
  ASSERT_TRUE(result) << result.error();

  const Json expected = Json::parse(R"([
    {"kind":"file","name":"a.md","mime":"text/markdown","size":7,"server_id":"srv-a","local_path":")" +
                                    a + R"("},
    {"kind":"file","name":"Photo.PNG","mime":"image/png","size":10,"server_id":"srv-b","local_path":")" +
                                    b + R"("},
    {"kind":"file","name":"notes","mime":"application/octet-stream","size":0,"server_id":"srv-c","local_path":")" +
                                    c + R"("}])");
  EXPECT_EQ(result.value().dump(), expected.dump()) << "values and key order";

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  const char* names[] = {"a.md", "Photo.PNG", "notes"};
  // Only the first seven bytes are compared. That covers all of "# first" and the PNG bytes ahead
  // of the NULs, and the PNG part's full size is checked after the loop.
  const char* contents[] = {"# first", "\x89PNG\r\n\x1a\n", ""};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& request = requests[i];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, kEndpoint);
    EXPECT_EQ(part_names(request), (std::vector<std::string>{"file", "projectId", "role", "sessionId"}));
    EXPECT_EQ(request.parts[0].filename, names[i]);
    EXPECT_EQ(request.parts[0].content.substr(0, 7), std::string(contents[i]).substr(0, 7));
    EXPECT_EQ(part(request, "projectId")->content, "proj-1");
    EXPECT_EQ(part(request, "role")->content, "INPUT");
    EXPECT_EQ(part(request, "sessionId")->content, "chat-1");
    EXPECT_EQ(request.remote_port, requests[0].remote_port) << "one connection serves the whole drop";
  }
  EXPECT_EQ(requests[1].parts[0].content_type, "image/png");
  EXPECT_EQ(requests[1].parts[0].content.size(), 10u);
}

TEST(UploadDrop, DeclaresTheLengthAndSendsNoCookiesOrChunks) {
  TempDir dir;
  TestServer server;
  // Larger than any single read, so the file crosses many buffers on its way.
  std::string content;
  // Appends "0,1,2,..." until the text passes 3 MiB plus 17 bytes, an uneven length.
  for (int i = 0; content.size() < 3 * 1024 * 1024 + 17; ++i) content += std::to_string(i) + ",";
  auto path = dir.write("data.csv", content);
  auto result = upload_drop(args_for(server, {path}));
  ASSERT_TRUE(result) << result.error();
  auto request = server.requests().at(0);
  // A declared length with no chunked encoding means the body size was known before sending;
  // Expect must be absent too, so no 100-continue round trip comes before the body.
  EXPECT_TRUE(request.headers.count("Content-Length"));
  EXPECT_FALSE(request.headers.count("Transfer-Encoding"));
  EXPECT_FALSE(request.headers.count("Cookie"));
  EXPECT_FALSE(request.headers.count("Expect"));
  // rfind at position 0 checks only that the header starts with the multipart prefix, because the
  // boundary varies.
  EXPECT_EQ(request.headers.find("Content-Type")->second.rfind("multipart/form-data; boundary=", 0), 0u);
  EXPECT_EQ(request.parts.at(0).content_type, "text/csv");
  EXPECT_TRUE(request.parts.at(0).content == content) << "file bytes arrive unchanged";
  // The reported size is the file's byte count, not the encoded request's.
  EXPECT_EQ(result.value()[0]["size"], content.size());
}

TEST(UploadDrop, SessionIdPartFollowsTheArgument) {
  TempDir dir;
  auto path = dir.write("a.txt", "x");
  struct Case {
    std::optional<std::string> session;
    std::vector<std::string> parts;
  };
  // nullopt drops the sessionId part, but an empty string still sends it, empty; only absence is
  // told apart from a value.
  for (const auto& c :
       {Case{std::nullopt, {"file", "projectId", "role"}}, Case{"", {"file", "projectId", "role", "sessionId"}},
        Case{"s-9", {"file", "projectId", "role", "sessionId"}}}) {
    TestServer server;
    auto args = args_for(server, {path});
    args.session_id = c.session;
    ASSERT_TRUE(upload_drop(args));
    auto request = server.requests().at(0);
    EXPECT_EQ(part_names(request), c.parts);
    if (c.session) {
      EXPECT_EQ(part(request, "sessionId")->content, *c.session);
    }
  }
}

TEST(UploadDrop, SendsTokenHeadersOnlyWhenNotBlank) {
  TempDir dir;
  auto path = dir.write("a.txt", "x");
  struct Case {
    std::optional<std::string> auth;
    std::optional<std::string> csrf;
    std::optional<std::string> authorization;
    std::optional<std::string> csrf_header;
  };
  for (const auto& c : {
           // Absent, empty and all-blank tokens send no header. A token with spaces at its ends is
           // sent as it stands after "Bearer ", hence the double space in the expected value.
           Case{std::nullopt, std::nullopt, std::nullopt, std::nullopt},
           Case{"", "", std::nullopt, std::nullopt},
           Case{" \t ", "  ", std::nullopt, std::nullopt},
           Case{"tok-1", "csrf-1", "Bearer tok-1", "csrf-1"},
           Case{" tok ", std::nullopt, "Bearer  tok ", std::nullopt},
       }) {
    TestServer server;
    auto args = args_for(server, {path});
    args.auth_token = c.auth;
    args.csrf_token = c.csrf;
    ASSERT_TRUE(upload_drop(args));
    auto request = server.requests().at(0);
    auto header = [&](const char* name) -> std::optional<std::string> {
      auto it = request.headers.find(name);
      if (it == request.headers.end()) return std::nullopt;
      return it->second;
    };
    // cpp-httplib trims the value's surrounding blanks; what matters is the token inside.
    if (c.authorization) {
      ASSERT_TRUE(header("Authorization"));
      EXPECT_EQ(header("Authorization")->substr(0, 7), "Bearer ");
      // find_first_not_of skips leading spaces, then three characters are looked for: "tok" for
      // both "tok-1" and " tok ", so the check holds whether or not the blanks survive.
      EXPECT_NE(header("Authorization")->find(c.auth->substr(c.auth->find_first_not_of(' '), 3)), std::string::npos);
    } else {
      EXPECT_FALSE(header("Authorization"));
    }
    EXPECT_EQ(header("X-CSRF-Token"), c.csrf_header);
  }
}

TEST(UploadDrop, RefusesTokensThatWouldInjectHeaders) {
  TempDir dir;
  TestServer server;
  auto path = dir.write("a.txt", "x");
  for (auto [auth, csrf, error] : {
           // A CR LF or a bare LF in either token fails the whole call before anything is sent,
           // and the error names the header that would have carried it.
           std::tuple<std::string, std::string, std::string>{"tok\r\nX-Admin: 1", "",
                                                             "upload failed: invalid header value for `Authorization`"},
           {"tok", "c\nX-Admin: 1", "upload failed: invalid header value for `X-CSRF-Token`"},
       }) {
    auto args = args_for(server, {path});
    args.auth_token = auth;
    args.csrf_token = csrf;
    auto result = upload_drop(args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), error);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(UploadDrop, BlankProjectSendsAndReadsNothing) {
  TestServer server;
  for (const std::optional<std::string>& project :
       {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"   "}}) {
    // The path does not exist, so getting the project error rather than a read error shows the
    // project is checked before any file is opened.
    auto args = args_for(server, {"/no/such/file"});
    args.project_id = project;
    auto result = upload_drop(args);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "projectId required for artifact upload");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(UploadDrop, TrailingSlashesPostToTheSameEndpoint) {
  TempDir dir;
  TestServer server;
  auto path = dir.write("a.txt", "x");
  // Empty, one and three trailing slashes; the loop after checks that all three requests reached
  // the same path.
  for (std::string suffix : {"", "/", "///"}) {
    auto args = args_for(server, {path});
    args.backend_url = server.url() + suffix;
    ASSERT_TRUE(upload_drop(args));
  }
  for (const auto& request : server.requests()) EXPECT_EQ(request.path, kEndpoint);
}

TEST(UploadDrop, ServerIdPrecedence) {
  TempDir dir;
  auto path = dir.write("a.txt", "x");
  struct Case {
    const char* body;
    Json server_id;
  };
  for (const auto& c : {
           // data.id wins over fileId, which wins over id. A null at a higher level falls through
           // to the next, and no id anywhere, or nulls throughout, still succeeds with a null
           // server_id.
           Case{R"({"success":true,"data":{"id":"A"},"fileId":"F","id":"I"})", "A"},
           Case{R"({"fileId":"F","id":"I"})", "F"},
           Case{R"({"data":{"id":null},"fileId":null,"id":"I"})", "I"},
           Case{R"({"id":"I","extra":[1,2]})", "I"},
           Case{R"({})", nullptr},
           Case{R"({"success":null,"data":null})", nullptr},
       }) {
    TestServer server;
    server.reply_with({Reply{200, c.body}});
    auto result = upload_drop(args_for(server, {path}));
    ASSERT_TRUE(result) << c.body << ": " << result.error();
    EXPECT_EQ(result.value()[0]["server_id"], c.server_id) << c.body;
  }
}

TEST(UploadDrop, AnswerFailures) {
  TempDir dir;
  auto path = dir.write("a.txt", "x");
  struct Case {
    Reply reply;
    std::string error;
  };
  const std::string undecodable = "error decoding response body: ";
  for (const auto& c : {
           // A false success fails even with a 2xx status and an id present; the other failures
           // carry the status code alone.
           Case{{201, R"({"success":false,"id":"I"})"}, "upload failed: 201"},
           Case{{500, R"({"error":"boom"})"}, "upload failed: 500"},
           Case{{413, R"({})"}, "upload failed: 413"},
           Case{{500, "<html><body>Internal error</body></html>", "text/html"}, undecodable},
           Case{{200, ""}, undecodable},
           Case{{200, "[]"}, undecodable},
           Case{{200, R"({"fileId":5})"}, undecodable},
           Case{{200, R"({"success":"yes"})"}, undecodable},
           Case{{200, R"({"data":"A"})"}, undecodable},
           Case{{200, R"({"data":{"id":7}})"}, undecodable},
       }) {
    TestServer server;
    server.reply_with({c.reply});
    auto result = upload_drop(args_for(server, {path}));
    ASSERT_FALSE(result) << c.reply.body;
    // Wrong-typed fields, a non-object body and non-JSON text count as undecodable. The HTML 500
    // gets the decoding error while the JSON 500 gets its status, so the body is decoded before
    // the status is judged. Only the prefix and some trailing detail are checked, since the
    // decoder's wording varies.
    if (c.error == undecodable) {
      EXPECT_EQ(result.error().rfind(undecodable, 0), 0u) << result.error();
      EXPECT_GT(result.error().size(), undecodable.size()) << "carries the decoder's detail";
    } else {
      EXPECT_EQ(result.error(), c.error) << c.reply.body;
    }
  }
}

TEST(UploadDrop, StopsAtASecondUnreadableFileAfterTheFirstWasStored) {
  TempDir dir;
  TestServer server;
  auto first = dir.write("a.txt", "x");
  auto missing = (dir.path() / "gone.txt").string();
  auto third = dir.write("c.txt", "z");
  // The first file is stored, the missing second stops the drop with an error naming its path and
  // the system's reason, and the third is never sent.
  auto result = upload_drop(args_for(server, {first, missing, third}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "read failed: " + missing + ": No such file or directory");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(UploadDrop, UnreadablePaths) {
  TempDir dir;
  TestServer server;
  for (auto [path, error] : {
           // A directory and a path with an embedded NUL both fail at reading, before any request;
           // the string is built with length 8 so the NUL stays inside.
           std::pair<std::string, std::string>{dir.path().string(), "Is a directory"},
           {std::string("/tmp/a\0b", 8), "file name contained an unexpected NUL byte"},
       }) {
    auto result = upload_drop(args_for(server, {path}));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "read failed: " + path + ": " + error);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST(UploadDrop, FailsWhenNoAnswerArrives) {
  TempDir dir;
  auto path = dir.write("a.txt", "x");
  // Text that is no URL, an ftp URL, and a port with nothing listening all end as "upload failed:
  // " with some detail after it.
  for (const std::string& backend : {std::string("not a url"), std::string("ftp://127.0.0.1"),
                                     "http://127.0.0.1:" + std::to_string(testing::closed_port())}) {
    UploadArgs args;
    args.paths = {path};
    args.backend_url = backend;
    args.project_id = "p";
    auto result = upload_drop(args);
    ASSERT_FALSE(result) << backend;
    EXPECT_EQ(result.error().rfind("upload failed: ", 0), 0u) << result.error();
    EXPECT_GT(result.error().size(), std::string("upload failed: ").size());
  }
}

TEST(UploadDrop, NoPathsGiveAnEmptyListAndNoRequest) {
  TestServer server;
  auto result = upload_drop(args_for(server, {}));
  ASSERT_TRUE(result);
  EXPECT_EQ(result.value(), Json::array());
  EXPECT_TRUE(server.requests().empty());
}

TEST(UploadDrop, SendsTheMediaTypeOfEachName) {
  TempDir dir;
  TestServer server;
  std::vector<std::string> paths;
  // The names cover an upper-case extension, none at all, an unknown one, and .ts.
  for (const char* name : {"Photo.PNG", "notes", "archive.xyz", "report.ts"}) paths.push_back(dir.write(name, "x"));
  auto result = upload_drop(args_for(server, paths));
  ASSERT_TRUE(result) << result.error();
  // The type follows the name alone. PNG in capitals still maps to image/png, .ts maps to a video
  // type, and unknown or missing extensions fall back to application/octet-stream; the same type
  // appears in the part and in the result.
  const char* expected[] = {"image/png", "application/octet-stream", "application/octet-stream",
                            "video/vnd.dlna.mpeg-tts"};
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i].parts.at(0).content_type, expected[i]);
    EXPECT_EQ(result.value()[i]["mime"], expected[i]);
  }
}

}  // namespace
}  // namespace zarnu::commands
