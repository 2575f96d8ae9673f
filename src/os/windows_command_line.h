#pragma once
// How a program's arguments become the one command line that Windows hands a new process, so
// that the program's C runtime (CommandLineToArgvW's rules) splits it back into the same
// arguments. Pure text work: the Windows backend uses it, and it is tested on every platform.

#include <string>
#include <string_view>
#include <vector>

namespace qlm::os {

// One argument as the command-line rules read it back: unchanged when it holds no blank and
// no quote (and is not empty); otherwise in quotes, with every quote escaped by a backslash and
// the backslashes just before a quote, or before the closing quote, doubled.
std::string quote_windows_argument(std::string_view argument);

// The program, then each argument, separated by single spaces. The program name is quoted
// only when it holds a blank (Windows reads it up to the closing quote, with no escapes; a
// file name never holds a quote).
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

}  // namespace qlm::os
