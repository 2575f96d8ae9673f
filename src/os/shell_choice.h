#pragma once
// Which shell a new terminal runs, as pure rules over what the platform tells (the environment,
// the account): each backend's pty_default_shell() asks the system and applies its rule here,
// so the rules are tested on every platform.

#include <functional>
#include <optional>
#include <string>

namespace qlm::os {

// POSIX: SHELL when set and not blank (used unchanged, blanks and all), else the account's login
// shell when not blank (asked only then), else /bin/sh.
std::string posix_shell_choice(const std::optional<std::string>& shell_variable,
                               const std::function<std::optional<std::string>()>& login_shell);

// Windows: COMSPEC when set and not blank (used unchanged), else "powershell.exe", which the
// start then looks for along the new terminal's PATH.
std::string windows_shell_choice(const std::optional<std::string>& comspec);

}  // namespace qlm::os
