#pragma once
// What every native command answers: one JSON value on success, or one error text.
// There are no error codes; the text is what the page receives as the rejection.

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace qlm {

using Json = nlohmann::json;

class CommandResult {
 public:
  static CommandResult ok(Json value = nullptr) { return CommandResult(true, std::move(value), {}); }
  static CommandResult error(std::string text) { return CommandResult(false, nullptr, std::move(text)); }

  bool is_ok() const { return ok_; }
  const Json& value() const { return value_; }
  const std::string& error_text() const { return error_; }

 private:
  CommandResult(bool ok, Json value, std::string error)
      : ok_(ok), value_(std::move(value)), error_(std::move(error)) {}

  bool ok_;
  Json value_;
  std::string error_;
};

}  // namespace qlm
