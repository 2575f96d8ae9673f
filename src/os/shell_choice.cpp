/*
 * Picks a shell from candidates in order of preference, falling back to a fixed name, so the
 * result is never blank.
 */
#include "os/shell_choice.h"

namespace qlm::os {
namespace {

// A value of only spaces counts as missing, while " /bin/zsh" passes, since one non-blank
// character is enough.
bool usable(const std::optional<std::string>& text) {
  return text.has_value() && text->find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

}  // namespace

std::string posix_shell_choice(const std::optional<std::string>& shell_variable,
                               const std::function<std::optional<std::string>()>& login_shell) {
  if (usable(shell_variable)) return *shell_variable;
  if (const std::optional<std::string> account = login_shell(); usable(account)) return *account;
  return "/bin/sh";
}

std::string windows_shell_choice(const std::optional<std::string>& comspec) {
  return usable(comspec) ? *comspec : "powershell.exe";
}

}  // namespace qlm::os
