#pragma once
// The program's command line, read before the toolkit starts: --version and --help answer
// without a display, and a switch the program does not know stops it before any window opens.

#include "app/settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

// Exit status for a command line the program cannot follow (the usual one for usage errors).
inline constexpr int kUsageStatus = 2;

struct CommandLine {
  enum class Action { OpenWindow, PrintVersion, PrintHelp, Refuse };
  Action action = Action::OpenWindow;
  bool automation = false;  // let WebKitWebDriver drive the window
  std::string error;        // one line, for Refuse
};

// `args` are the arguments after the program name. --help wins over --version; any argument
// the program does not know refuses the whole line.
CommandLine parse_command_line(const std::vector<std::string_view>& args);

// "QLM Student 0.1.4" and a line feed.
std::string version_text(const AppSettings& settings);
// The two usage lines.
std::string usage_text(const AppSettings& settings);
// Usage, the switches and the environment variables the program reads.
std::string help_text(const AppSettings& settings);

}  // namespace qlm::app
