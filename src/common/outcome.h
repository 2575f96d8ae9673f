#pragma once
// The one way this program says "a value or an error": either the value, or one error text
// (the failing part's own description; callers add their prefixes). There are no error codes.
// `Outcome<void>` carries no value: success, or the error text.

#include <optional>
#include <string>
#include <utility>

namespace qlm {

template <class T>
class Outcome {
 public:
  static Outcome ok(T value = T()) { return Outcome(std::move(value)); }
  static Outcome error(std::string text) {
    Outcome outcome;
    outcome.error_ = std::move(text);
    return outcome;
  }

  bool is_ok() const { return value_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  const std::string& error_text() const { return error_; }

 private:
  Outcome() = default;
  explicit Outcome(T value) : value_(std::move(value)) {}

  std::optional<T> value_;
  std::string error_;
};

template <>
class Outcome<void> {
 public:
  static Outcome ok() { return Outcome(true, {}); }
  static Outcome error(std::string text) { return Outcome(false, std::move(text)); }

  bool is_ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error_text() const { return error_; }

 private:
  Outcome(bool ok, std::string error) : ok_(ok), error_(std::move(error)) {}

  bool ok_;
  std::string error_;
};

}  // namespace qlm
