#pragma once
// What the parts of the Windows pseudo-console backend (os/pty.h) hand each other: the console
// (pty_console_windows.cpp) gives its terminal side to the shell's start
// (pty_shell_windows.cpp), which builds the shell's environment (pty_environment_windows.cpp).

#include "os/pty.h"
#include "os/windows/win_support.h"

#include <map>
#include <memory>
#include <string>

namespace qlm::os::windows {

// The pseudo-console, shared by the controlling side and the terminal side until the shell has
// started; closed when the last owner lets go.
struct PseudoConsole {
  HPCON handle = nullptr;
  ~PseudoConsole();
};

std::unique_ptr<PtySlave> make_pty_slave(std::shared_ptr<PseudoConsole> console);

// Environment variables by name, compared without regard to letter case.
struct NameLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
using Environment = std::map<std::wstring, std::wstring, NameLess>;

// A new terminal's environment: the host's, then the machine's and the user's variables from
// the registry over it (the user's PATH appended to the machine's), so a shell sees a tool
// installed since the program started.
Environment new_terminal_environment();

// The UTF-16 block CreateProcessW takes: NAME=value entries, each ending in a null, and one
// more null.
std::wstring environment_block(const Environment& environment);

}  // namespace qlm::os::windows
