#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry.h"

namespace zarnu::commands {

struct UploadArgs {
  std::vector<std::string> paths;
  std::string backend_url;
  std::optional<std::string> session_id;
  std::optional<std::string> project_id;
  std::optional<std::string> auth_token;
  std::optional<std::string> csrf_token;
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
// client, streaming it from disk; stops at the first failure. Resolves with one
// UploadResult per path.
Result<Json> upload_drop(const UploadArgs& args);

}  // namespace zarnu::commands
