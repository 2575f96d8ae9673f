#include "os/windows_command_line.h"

namespace qlm::os {
namespace {

bool needs_quotes(std::string_view text) {
  return text.empty() || text.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

bool is_ascii_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether cmd.exe could read anything of `argument` as its own: every ASCII character but the
// harmless ones, and C1 control characters (UTF-8 C2 80 to C2 9F).
bool batch_argument_needs_quotes(std::string_view argument) {
  if (argument.empty() || argument.back() == '\\') return true;  // a trailing backslash would meet the closing quote
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const auto c = static_cast<unsigned char>(argument[i]);
    if (c < 0x80) {
      if (!is_ascii_alphanumeric(static_cast<char>(c)) && std::string_view("#$*+-./:?@\\_").find(static_cast<char>(c)) == std::string_view::npos) {
        return true;
      }
    } else if (c == 0xC2 && i + 1 < argument.size() && static_cast<unsigned char>(argument[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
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

Outcome<std::string> windows_batch_command_line(std::string_view script, const std::vector<std::string>& args) {
  using Out = Outcome<std::string>;
  if (script.find('"') != std::string_view::npos || script.empty() || script.back() == '\\') {
    return Out::error("a batch file's name cannot hold a quote or end in a backslash");
  }
  // The outer quotes: cmd.exe /c drops the first and the last quote of what follows it.
  std::string line = "cmd.exe /e:ON /v:OFF /d /c \"\"" + std::string(script) + "\"";
  for (const std::string& arg : args) {
    if (arg.find_first_of("\r\n") != std::string::npos) {
      return Out::error("a batch file cannot be given an argument holding a line break");
    }
    line.push_back(' ');
    const bool quote = batch_argument_needs_quotes(arg);
    if (quote) line.push_back('"');
    std::size_t backslashes = 0;
    for (const char c : arg) {
      if (c == '\\') {
        ++backslashes;
      } else {
        // The program the script hands its arguments to reads a backslash before a quote as an
        // escape, so those backslashes are doubled, as in quote_windows_argument.
        if (c == '"') line.append(backslashes, '\\').push_back('"');
        if (c == '%') line += "%%cd:~,";
        backslashes = 0;
      }
      line.push_back(c);
    }
    if (quote) line.append(backslashes, '\\').push_back('"');
  }
  line.push_back('"');
  return Out::ok(std::move(line));
}

}  // namespace qlm::os
