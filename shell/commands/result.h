#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zarnu {

// A value or a plain error text. Native commands fail with one text, never a code,
// so the error side is always a string.
template <class T>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  static Result failure(std::string text) { return Result(Error{std::move(text)}); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  struct Error {
    std::string text;
  };
  explicit Result(Error e) : state_(std::in_place_index<1>, std::move(e)) {}
  std::variant<T, Error> state_;
};

struct Unit {};

}  // namespace zarnu
