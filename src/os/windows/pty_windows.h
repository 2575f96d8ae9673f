#pragma once
// What the parts of the Windows pseudo-console backend (os/pty.h) hand each other: the console
// (pty_console_windows.cpp) gives its terminal side to the shell's start
// (pty_shell_windows.cpp), which builds the shell's environment (pty_environment_windows.cpp).

#include "os/pty.h"
#include "os/windows/win_support.h"
#include "os/windows_environment.h"

#include <memory>

namespace qlm::os::windows {

// The pseudo-console, shared by the controlling side and the terminal side until the shell has
// started; closed when the last owner lets go.
struct PseudoConsole {
  HPCON handle = nullptr;
  ~PseudoConsole();
};

std::unique_ptr<PtySlave> make_pty_slave(std::shared_ptr<PseudoConsole> console);

// A new terminal's environment: the host's variables and the machine's and the user's from the
// registry (expandable values expanded), merged by merge_terminal_environment, so a shell sees a
// tool installed since the program started.
Environment new_terminal_environment();

}  // namespace qlm::os::windows
