#include "os/windows_command_line.h"

namespace qlm::os {
namespace {

bool needs_quotes(std::string_view text) {
  return text.empty() || text.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
  if (!needs_quotes(argument)) return std::string(argument);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each one needs a partner.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');  // before the closing quote
  quoted.push_back('"');
  return quoted;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line = program.find_first_of(" \t") == std::string_view::npos && !program.empty()
                         ? std::string(program)
                         : "\"" + std::string(program) + "\"";
  for (const std::string& arg : args) {
    line.push_back(' ');
    line += quote_windows_argument(arg);
  }
  return line;
}

}  // namespace qlm::os
