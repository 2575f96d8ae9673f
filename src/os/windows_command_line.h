#pragma once
// How a program's arguments become the one command line that Windows hands a new process, so
// that the program's C runtime (CommandLineToArgvW's rules) splits it back into the same
// arguments; and the command line that runs a batch file, which cmd.exe parses by rules of its
// own. Pure text work: the Windows backend uses it, and it is tested on every platform.

#include "common/outcome.h"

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

// The command line that runs the batch file `script` (a full path) with `args` through cmd.exe:
//   cmd.exe /e:ON /v:OFF /d /c ""script" arg arg"
// cmd.exe reads `& | < > ^ ( )` as its own outside quotes and expands %NAME% everywhere, so an
// argument is left bare only when it holds nothing but letters, digits and `# $ * + - . / : ? @
// \ _`; any other is put in quotes with each quote doubled (so every character stays inside a
// quoted stretch), and each `%` is written `%%cd:~,%`: the `%` followed by an empty piece of
// %cd%, which leaves no two `%` that could enclose a name (/e:ON keeps that syntax on, /v:OFF
// keeps `!` plain, /d skips AutoRun commands). A line break cannot be passed at all (cmd.exe
// ends the command there), nor a script name holding a quote or ending in a backslash: those
// are refused with the reason.
Outcome<std::string> windows_batch_command_line(std::string_view script, const std::vector<std::string>& args);

}  // namespace qlm::os
