#pragma once
// Typed reads of command arguments from the call's JSON object. Keys must be present and
// values must fit their type exactly; members nobody reads are ignored.

#include "commands/assistant/ask_ta.h"
#include "common/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlm::bridge {

// Thrown by the readers; the dispatcher turns it into the call's error text.
struct ArgumentError {
  std::string key;
  std::string problem;  // empty when the key is missing
};

uint16_t arg_u16(const Json& args, const char* key);
uint32_t arg_u32(const Json& args, const char* key);
std::string arg_string(const Json& args, const char* key);
std::vector<std::string> arg_string_list(const Json& args, const char* key);
std::vector<assistant::TaHistoryEntry> arg_history(const Json& args, const char* key);

// "invalid args `key` for command `name`: problem" (or the missing-key wording).
std::string argument_error_text(const std::string& command, const ArgumentError& error);

// How a JSON value is named in decoding problems, e.g. "integer `5`", "string \"x\"".
std::string describe_json(const Json& value);

}  // namespace qlm::bridge
