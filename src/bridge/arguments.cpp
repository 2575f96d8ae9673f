/*
 * Decodes one argument at a time from a call's JSON object and reports the first mismatch by
 * throwing. Each public reader finds its member by key, then hands the value to a checker that
 * either converts it or throws an ArgumentError with the key and a description of the value. A
 * missing key leaves the problem text empty, and argument_error_text uses that to choose between
 * its two wordings.
 */
#include "bridge/arguments.h"

#include <limits>

namespace qlm::bridge {
namespace {

// The returned reference points into `args`, so it is good only while that object lives. A key
// that is present with a null value counts as found and fails later as a wrong type: "invalid
// type: null".
const Json& member(const Json& args, const char* key) {
  // Arguments that are not an object name no keys at all.
  if (!args.is_object()) throw ArgumentError{key, ""};
  const auto it = args.find(key);
  if (it == args.end()) throw ArgumentError{key, ""};
  return *it;
}

template <typename T>
T unsigned_value(const Json& value, const char* key, const char* type_name) {
  // The unsigned test comes first because a number above the int64_t range would turn negative in
  // the signed read: 18446744073709551615 would come out as -1.
  if (value.is_number_integer() && (value.is_number_unsigned() || value.get<int64_t>() >= 0)) {
    const auto n = value.get<uint64_t>();
    // The comparison is made in 64 bits before narrowing. For a u16, 65535 passes and 70000 throws
    // "invalid value: integer `70000`, expected u16" instead of wrapping to 4464.
    if (n <= std::numeric_limits<T>::max()) return static_cast<T>(n);
    throw ArgumentError{key, "invalid value: " + describe_json(value) + ", expected " + type_name};
  }
  if (value.is_number_integer()) {  // negative
    throw ArgumentError{key, "invalid value: " + describe_json(value) + ", expected " + type_name};
  }
  // Floats land here even when whole, so 80.0 is refused as a type, not rounded.
  throw ArgumentError{key, "invalid type: " + describe_json(value) + ", expected " + type_name};
}

std::string string_value(const Json& value, const char* key) {
  if (!value.is_string()) throw ArgumentError{key, "invalid type: " + describe_json(value) + ", expected a string"};
  return value.get<std::string>();
}

const Json& sequence(const Json& args, const char* key) {
  const Json& value = member(args, key);
  if (!value.is_array()) throw ArgumentError{key, "invalid type: " + describe_json(value) + ", expected a sequence"};
  return value;
}

}  // namespace

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

uint16_t arg_u16(const Json& args, const char* key) { return unsigned_value<uint16_t>(member(args, key), key, "u16"); }

uint32_t arg_u32(const Json& args, const char* key) { return unsigned_value<uint32_t>(member(args, key), key, "u32"); }

std::string arg_string(const Json& args, const char* key) { return string_value(member(args, key), key); }

std::vector<std::string> arg_string_list(const Json& args, const char* key) {
  std::vector<std::string> out;
  // One bad element discards the whole list; an empty array gives an empty vector.
  for (const Json& item : sequence(args, key)) out.push_back(string_value(item, key));
  return out;
}

std::vector<assistant::TaHistoryEntry> arg_history(const Json& args, const char* key) {
  std::vector<assistant::TaHistoryEntry> out;
  for (const Json& item : sequence(args, key)) {
    if (!item.is_object()) {
      throw ArgumentError{key, "invalid type: " + describe_json(item) + ", expected struct TaHistoryEntry"};
    }
    assistant::TaHistoryEntry entry;
    // Role is checked before content, and a problem in either is reported under the list's key,
    // without the entry's position.
    for (const char* field : {"role", "content"}) {
      const auto it = item.find(field);
      if (it == item.end()) throw ArgumentError{key, std::string("missing field `") + field + "`"};
      (std::string_view(field) == "role" ? entry.role : entry.content) = string_value(*it, key);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::string argument_error_text(const std::string& command, const ArgumentError& error) {
  std::string text = "invalid args `" + error.key + "` for command `" + command + "`: ";
  if (error.problem.empty()) return text + "command " + command + " missing required key " + error.key;
  return text + error.problem;
}

}  // namespace qlm::bridge
