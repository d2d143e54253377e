#pragma once

#include <stdexcept>
#include <string>

namespace zarnu::server {

// A refusal the client should see: an HTTP status, an upper-case code and a message.
// Thrown inside request handling and the team worker, caught at their edges.
struct ApiError : std::runtime_error {
  ApiError(int status_code, std::string error_code, const std::string& text)
      : std::runtime_error(text), status(status_code), code(std::move(error_code)) {}
  int status;
  std::string code;
};

inline ApiError bad_request(const std::string& code, const std::string& text) { return ApiError(400, code, text); }
inline ApiError not_found(const std::string& what) { return ApiError(404, "NOT_FOUND", what + " not found"); }

}  // namespace zarnu::server
