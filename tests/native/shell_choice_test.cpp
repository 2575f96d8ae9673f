// Which shell a new terminal runs: the POSIX and the Windows rules, pure, on every platform.
// pty_posix_test.cpp and pty_windows_test.cpp start the real shells the rules choose.

#include "os/shell_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using std::nullopt;
using std::optional;
using std::string;

// SHELL wins even with blanks around it, and it comes through untrimmed. A SHELL holding nothing
// but blanks, tabs or line breaks counts the same as none, and so does a blank login shell, which
// leaves /bin/sh.
TEST(ShellChoice, PosixTakesShellThenTheLoginShellThenBinSh) {
  const struct {
    const char* name;
    optional<string> shell;
    optional<string> login;
    string chosen;
  } cases[] = {
      {"SHELL", "/bin/zsh", "/bin/bash", "/bin/zsh"},
      {"SHELL used unchanged, blanks and all", " /bin/zsh ", "/bin/bash", " /bin/zsh "},
      {"SHELL blank: the login shell", " \t\n", "/bin/bash", "/bin/bash"},
      {"SHELL empty: the login shell", "", "/bin/bash", "/bin/bash"},
      {"no SHELL: the login shell", nullopt, "/bin/bash", "/bin/bash"},
      {"login shell blank", nullopt, "  ", "/bin/sh"},
      {"no login shell", "", nullopt, "/bin/sh"},
  };
  for (const auto& c : cases) {
    // Counts the calls of the lookup per row, so a rule that asks for the login shell without
    // needing it fails even when its answer is right.
    int asked = 0;
    const string chosen = qlm::os::posix_shell_choice(c.shell, [&] {
      ++asked;
      return c.login;
    });
    EXPECT_EQ(chosen, c.chosen) << c.name;
    // Comparing a string with an empty optional gives false, so rows without SHELL expect one
    // call; " /bin/zsh " equals its own SHELL and expects none.
    EXPECT_EQ(asked, c.chosen == c.shell ? 0 : 1) << c.name << ": the account is asked only when SHELL is blank";
  }
}

// No folder is added to a bare "cmd" and no blank is trimmed.
TEST(ShellChoice, WindowsTakesComspecElsePowerShell) {
  const struct {
    const char* name;
    optional<string> comspec;
    string chosen;
  } cases[] = {
      {"COMSPEC", R"(C:\Windows\system32\cmd.exe)", R"(C:\Windows\system32\cmd.exe)"},
      {"COMSPEC used unchanged", R"( C:\Tools\sh.exe )", R"( C:\Tools\sh.exe )"},
      {"COMSPEC without a folder", "cmd", "cmd"},
      {"COMSPEC blank", " \t", "powershell.exe"},
      {"COMSPEC empty", "", "powershell.exe"},
      {"no COMSPEC", nullopt, "powershell.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(qlm::os::windows_shell_choice(c.comspec), c.chosen) << c.name;
}

}  // namespace
