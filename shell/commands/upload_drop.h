#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry.h"
#include "upload_progress.h"

namespace zarnu::commands {

struct UploadArgs {
  std::vector<std::string> paths;
  std::string backend_url;
  std::optional<std::string> session_id;
  std::optional<std::string> project_id;
  std::optional<std::string> auth_token;
  std::optional<std::string> csrf_token;
  // The page's own id for each file, in the order of `paths` (unique within the call). With
  // ids the call reports each file's progress and outcome and can cancel single files;
  // without them it keeps the original contract (one failure ends the whole call).
  std::optional<std::vector<std::string>> ids;
};

// How a drop whose files carry ids tells the page about them.
struct UploadReporting {
  // Gets {kind: "upload", id, state, sent, total[, result]} messages (see upload_drop).
  std::function<void(const Json& message)> tell_page;
  UploadCancels* cancels = nullptr;
  // At most one "sending" message per file and interval (5 a second by default).
  std::chrono::milliseconds interval{200};
};

// Reads the `args` object of `upload_drop`; a missing or mistyped key fails with the
// deserialisation message. A missing key and null mean the same.
Result<UploadArgs> parse_upload_args(const Json& args);

// What the upload endpoint answered, as far as the command reads it.
struct UploadResponse {
  std::optional<bool> success;
  std::optional<std::string> server_id;  // data.id, else fileId, else id
};

// Decodes an answer body. Anything but a JSON object with keys of the right types fails
// with "error decoding response body: …".
Result<UploadResponse> decode_upload_response(std::string_view body);

// Posts each file, in order, to {backendUrl}/workspace/artifacts/upload over one HTTP
// client, streaming it from disk. Resolves with one entry per path.
//
// Without ids: stops at the first failure, which fails the call; each entry is an
// UploadResult {kind, name, mime, size, server_id, local_path}.
//
// With ids: a file that fails or is cancelled does not stop the others. Each entry is
// {id, status, kind, name, mime, size, server_id, local_path[, error]}, `status` being
// "uploaded", "failed" or "cancelled" and `error` the failure's text ("upload cancelled" for
// a cancel). While the call runs the page is told, per file:
//   {kind: "upload", id, state: "sending", sent, total}   when the file starts (sent 0), then
//                                                           at most once per interval
//   {kind: "upload", id, state, sent, total, result}      when it ends; state and result as
//                                                           the entry's status and the entry
// `sent` and `total` count the file's own bytes. Only a missing project (or no HTTP client at all) fails the
// whole call.
Result<Json> upload_drop(const UploadArgs& args, const UploadReporting& reporting = {});

}  // namespace zarnu::commands
