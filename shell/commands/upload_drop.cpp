/*
 * Posts each dropped file as a multipart body to the workspace artifacts endpoint and turns each
 * answer into a result entry for the page. parse_upload_args checks the page's arguments.
 * upload_drop builds one Upload holding the HTTP client, the address and the form fields, then
 * sends each path through send_file. When the page gave ids, send_reported_file wraps each send
 * with throttled progress messages, per-file cancel checks against UploadCancels, and a final
 * status. send_file opens the file, builds headers with request_headers, posts the body, reads the
 * answer with decode_upload_response and shapes the entry with upload_result.
 */
#include "upload_drop.h"

#include <algorithm>
#include <functional>

#include "dropped_file.h"
#include "http_client.h"
#include "mime_types.h"
#include "multipart_body.h"

namespace zarnu::commands {

namespace {

constexpr std::string_view kCommand = "upload_drop";

// Empty text also counts as blank, because all_of over an empty range is true. Only the six ASCII
// whitespace characters count.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

// A token that is absent, empty or only whitespace is treated as not given. For example, "  "
// sends no header.
bool present(const std::optional<std::string>& token) { return token && !is_blank(*token); }

// An absent key and null both give an empty optional. Any other non-string fails with the
// invalid_args message for this command.
Result<std::optional<std::string>> optional_text(const Json& object, std::string_view key) {
  auto it = object.find(std::string(key));
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string())
    return Result<std::optional<std::string>>::failure(invalid_args(kCommand, "args", invalid_type(*it, "a string")));
  return std::optional<std::string>(it->get<std::string>());
}

std::string decode_failure(std::string_view detail) { return "error decoding response body: " + std::string(detail); }

// Optional text key of the answer: absent or null give nothing, another type fails.
Result<std::optional<std::string>> answer_text(const Json& object, std::string_view key, std::string_view where) {
  auto it = object.find(std::string(key));
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string())
    return Result<std::optional<std::string>>::failure(
        decode_failure(invalid_type(*it, "a string") + " at `" + std::string(where) + "`"));
  return std::optional<std::string>(it->get<std::string>());
}

// Content-Type comes from the body and is always the first header. A token header is added only
// when the token is present. The Authorization value is built as "Bearer " + token even for a
// missing token, but add_token ignores that value when the token is not present.
Result<std::vector<http::Header>> request_headers(const UploadArgs& args, const MultipartBody& body) {
  std::vector<http::Header> headers{{"Content-Type", body.content_type()}};
  auto add_token = [&headers](const char* name, const std::optional<std::string>& token,
                              const std::string& value) -> bool {
    if (!present(token)) return true;
    // A line break in a token would start a header of the sender's choosing.
    if (!http::is_valid_header_value(value)) return false;
    headers.push_back({name, value});
    return true;
  };
  // Authorization is checked before X-CSRF-Token, so when both are bad the Authorization error is
  // the one reported.
  if (!add_token("Authorization", args.auth_token, "Bearer " + args.auth_token.value_or("")))
    return Result<std::vector<http::Header>>::failure("upload failed: invalid header value for `Authorization`");
  if (!add_token("X-CSRF-Token", args.csrf_token, args.csrf_token.value_or("")))
    return Result<std::vector<http::Header>>::failure("upload failed: invalid header value for `X-CSRF-Token`");
  return headers;
}

}  // namespace

// paths and backendUrl are required. The four optional strings go through optional_text. ids is
// checked last because its length is compared with the paths already read.
Result<UploadArgs> parse_upload_args(const Json& args) {
  auto fail = [](std::string detail) { return Result<UploadArgs>::failure(invalid_args(kCommand, "args", detail)); };
  UploadArgs parsed;
  auto paths = args.find("paths");
  if (paths == args.end()) return fail("missing field `paths`");
  if (!paths->is_array()) return fail(invalid_type(*paths, "a sequence"));
  for (const auto& path : *paths) {
    if (!path.is_string()) return fail(invalid_type(path, "a string"));
    parsed.paths.push_back(path.get<std::string>());
  }
  auto backend = args.find("backendUrl");
  if (backend == args.end()) return fail("missing field `backendUrl`");
  if (!backend->is_string()) return fail(invalid_type(*backend, "a string"));
  parsed.backend_url = backend->get<std::string>();

  struct Optional {
    const char* key;
    std::optional<std::string>* target;
  };
  // The table points at the four fields so one loop fills them all. A failure is passed through as
  // is, since optional_text has already wrapped it.
  for (auto [key, target] : {Optional{"sessionId", &parsed.session_id}, Optional{"projectId", &parsed.project_id},
                             Optional{"authToken", &parsed.auth_token}, Optional{"csrfToken", &parsed.csrf_token}}) {
    auto value = optional_text(args, key);
    if (!value) return Result<UploadArgs>::failure(value.error());
    *target = std::move(value.value());
  }

  if (auto ids = args.find("ids"); ids != args.end() && !ids->is_null()) {
    if (!ids->is_array()) return fail(invalid_type(*ids, "a sequence"));
    std::vector<std::string> list;
    for (const auto& id : *ids) {
      if (!id.is_string()) return fail(invalid_type(id, "a string"));
      list.push_back(id.get<std::string>());
    }
    // The equal count keeps upload_drop's (*args.ids)[i] in range. For example, two paths with
    // ["a"] fails here, and two paths with ["a","a"] fails on the repeat check below.
    if (list.size() != parsed.paths.size()) return fail("`ids` must hold one id for each of `paths`");
    auto sorted = list;
    // Repeats are found as neighbours in a sorted copy, so the order the page gave is kept for
    // parsed.ids.
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return fail("`ids` must not repeat");
    if (std::find(sorted.begin(), sorted.end(), "") != sorted.end()) return fail("`ids` must not be empty");
    parsed.ids = std::move(list);
  }
  return parsed;
}

Result<UploadResponse> decode_upload_response(std::string_view body) {
  Json answer;
  try {
    answer = Json::parse(body);
  } catch (const Json::parse_error& e) {
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    std::string_view detail = e.what();
    if (auto end = detail.find("] "); detail.starts_with("[") && end != std::string_view::npos)
      detail.remove_prefix(end + 2);
    return Result<UploadResponse>::failure(decode_failure(detail));
  }
  if (!answer.is_object()) return Result<UploadResponse>::failure(decode_failure(invalid_type(answer, "a map")));

  UploadResponse decoded;
  // An absent or null success leaves the optional empty. send_file fails only on an explicit
  // false.
  if (auto success = answer.find("success"); success != answer.end() && !success->is_null()) {
    if (!success->is_boolean())
      return Result<UploadResponse>::failure(decode_failure(invalid_type(*success, "a boolean") + " at `success`"));
    decoded.success = success->get<bool>();
  }
  std::optional<std::string> data_id;
  if (auto data = answer.find("data"); data != answer.end() && !data->is_null()) {
    if (!data->is_object())
      return Result<UploadResponse>::failure(decode_failure(invalid_type(*data, "a map") + " at `data`"));
    auto id = answer_text(*data, "id", "data.id");
    if (!id) return Result<UploadResponse>::failure(id.error());
    data_id = id.value();
  }
  // All three id keys are type-checked even when an earlier one wins. So
  // {"data":{"id":"a"},"id":5} fails instead of taking "a".
  auto file_id = answer_text(answer, "fileId", "fileId");
  if (!file_id) return Result<UploadResponse>::failure(file_id.error());
  auto id = answer_text(answer, "id", "id");
  if (!id) return Result<UploadResponse>::failure(id.error());
  // Precedence is data.id, then fileId, then id. Example: {"fileId":"f","id":"i"} gives server_id
  // "f".
  decoded.server_id = data_id ? data_id : file_id.value() ? file_id.value() : id.value();
  return decoded;
}

namespace {

// Called with the file's bytes sent and its size; false cancels the file.
using FileProgress = std::function<bool(std::uint64_t sent, std::uint64_t total)>;

// One Upload serves every file of a call. args is only referenced, so the caller's UploadArgs must
// outlive it. fields are sent with each file.
struct Upload {
  const UploadArgs& args;
  http::Client& client;
  std::string address;
  std::vector<TextField> fields;
};

Json upload_result(const std::string& path, const std::string& name, std::string_view mime, std::uint64_t size,
                   const std::optional<std::string>& server_id) {
  Json result = Json::object();
  result["kind"] = "file";
  result["name"] = name;
  result["mime"] = std::string(mime);
  result["size"] = size;
  result["server_id"] = server_id ? Json(*server_id) : Json(nullptr);
  result["local_path"] = path;
  return result;
}

// Sends one file. A failure's text is the one a drop without ids fails with.
Result<Json> send_file(Upload& upload, const std::string& path, const FileProgress& progress) {
  auto file = DroppedFile::open(path);
  if (!file) return Result<Json>::failure("read failed: " + path + ": " + file.error());
  const std::string name = file_name_of(path);
  const std::string_view mime = mime_type_for(name);
  // A fresh boundary is made for each file.
  MultipartBody body(make_boundary(), name, mime, file.value(), upload.fields);

  auto headers = request_headers(upload.args, body);
  if (!headers) return Result<Json>::failure(headers.error());
  // The address is checked per file, after the headers, so a bad token is reported before a bad
  // address.
  if (auto valid = http::check_address(upload.address); !valid)
    return Result<Json>::failure("upload failed: " + valid.error());

  http::SendProgress sent;
  if (progress) {
    const std::uint64_t total = file.value().size();
    // Reporting 0 before posting lets a cancel stop the file before any request is made.
    if (!progress(0, total)) return Result<Json>::failure("upload cancelled");
    // The client counts body bytes, framing included. file_bytes_within maps them to the file's
    // own bytes so sent never counts the multipart parts.
    sent = [&body, &progress, total](std::uint64_t body_bytes) {
      return progress(body.file_bytes_within(body_bytes), total);
    };
  }
  auto answer = upload.client.post(upload.address, headers.value(), body, http::Limits{}, sent);
  if (!answer) {
    // When the post failed because the file could not be read while streaming, the read error is
    // reported instead of the transport error.
    if (!body.file_failure().empty()) return Result<Json>::failure("read failed: " + path + ": " + body.file_failure());
    return Result<Json>::failure("upload failed: " + answer.error());
  }
  // The body is decoded before the status is looked at, so an HTML error page fails as
  // an undecodable answer rather than by its status.
  auto decoded = decode_upload_response(answer.value().body);
  if (!decoded) return Result<Json>::failure(decoded.error());
  const long status = answer.value().status;
  // Either a non-2xx status or an explicit success false fails with the status. For example, 200
  // with {"success":false} gives "upload failed: 200".
  if (status < 200 || status > 299 || decoded.value().success == false)
    return Result<Json>::failure("upload failed: " + std::to_string(status));
  return upload_result(path, name, mime, file.value().size(), decoded.value().server_id);
}

// One file of a drop whose files the page named: its progress, its cancel and its outcome.
Json send_reported_file(Upload& upload, const std::string& path, const std::string& id,
                        const UploadReporting& reporting) {
  auto tell = [&](const Json& message) {
    if (reporting.tell_page) reporting.tell_page(message);
  };
  // With no UploadCancels given, a file is never cancelled.
  auto cancelled = [&] { return reporting.cancels && reporting.cancels->is_cancelled(id); };
  ProgressThrottle throttle(reporting.interval);
  std::uint64_t sent = 0;
  std::uint64_t total = 0;
  std::optional<std::uint64_t> last_told;
  // Returning false makes send_file and the client stop the file. sent and total are kept for the
  // final message.
  auto progress = [&](std::uint64_t now_sent, std::uint64_t now_total) {
    if (cancelled()) return false;
    sent = now_sent;
    total = now_total;
    // Reports repeat only when something moved: curl also calls while it waits for the answer.
    if (last_told != sent && throttle.due(ProgressThrottle::Clock::now())) {
      last_told = sent;
      tell({{"kind", "upload"}, {"id", id}, {"state", "sending"}, {"sent", sent}, {"total", total}});
    }
    return true;
  };

  // A file cancelled before its turn is never opened or posted, so sent and total stay 0.
  Result<Json> outcome = cancelled() ? Result<Json>::failure("upload cancelled") : send_file(upload, path, progress);
  Json entry = Json::object();
  entry["id"] = id;
  std::string status = "uploaded";
  if (outcome) {
    // On success the final message reports the whole file as sent.
    sent = total;
  } else {
    // A transfer stopped because of the cancel reads as a cancel, whatever the client says.
    status = cancelled() ? "cancelled" : "failed";
    const std::string error = status == "cancelled" ? "upload cancelled" : outcome.error();
    const std::string name = file_name_of(path);
    // The failed entry is rebuilt from the path. Its size is the last total progress saw, which is
    // 0 if progress was never called.
    outcome = upload_result(path, name, mime_type_for(name), total, std::nullopt);
    outcome.value()["error"] = error;
  }
  entry["status"] = status;
  // The result holds neither id nor status keys, so merging it keeps the two set above.
  entry.update(outcome.value());
  // A kept cancel for this id is dropped whether it was used or not.
  if (reporting.cancels) reporting.cancels->forget(id);
  tell({{"kind", "upload"}, {"id", id}, {"state", status}, {"sent", sent}, {"total", total}, {"result", entry}});
  return entry;
}

}  // namespace

// Without ids, the first failed file ends the call and the entries already made are discarded.
// With ids, every path yields an entry.
Result<Json> upload_drop(const UploadArgs& args, const UploadReporting& reporting) {
  auto client = http::Client::create();
  if (!client) return Result<Json>::failure("upload failed: " + client.error());
  // A blank projectId counts as missing. This check runs only after the HTTP client was created.
  if (!present(args.project_id)) return Result<Json>::failure("projectId required for artifact upload");

  Upload upload{args,
                client.value(),
                http::join_address(args.backend_url, "/workspace/artifacts/upload"),
                {{"projectId", *args.project_id}, {"role", "INPUT"}}};
  // sessionId is sent whenever it was given, even blank, since this checks only for a value.
  if (args.session_id) upload.fields.push_back({"sessionId", *args.session_id});

  Json results = Json::array();
  for (std::size_t i = 0; i < args.paths.size(); ++i) {
    if (args.ids) {
      results.push_back(send_reported_file(upload, args.paths[i], (*args.ids)[i], reporting));
      continue;
    }
    auto result = send_file(upload, args.paths[i], {});
    if (!result) return result;
    results.push_back(std::move(result.value()));
  }
  return results;
}

}  // namespace zarnu::commands
