// Terminal sessions where only Windows can tell: the shell found from COMSPEC (or PowerShell)
// along the new terminal's PATH with PATHEXT, and the environment read from the registry. Run
// under Wine by scripts/windows-test.sh; the rules themselves are tables in shell_choice_test.cpp,
// windows_program_search_test.cpp and windows_environment_test.cpp. The cases every platform
// shares are in pty_test.cpp.

#include "commands/pty/pty_commands.h"
#include "os/pty.h"
#include "support/pty_session_test.h"
#include "support/test_platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace qlm::pty {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The program file process `pid` runs, in lower case.
std::string image_of(uint32_t pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return "(no process " + std::to_string(pid) + ")";
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  const bool known = ::QueryFullProcessImageNameW(process, 0, path, &size);
  ::CloseHandle(process);
  if (!known) return "(no image name: error " + std::to_string(::GetLastError()) + ")";
  std::string narrow;
  for (DWORD i = 0; i < size; ++i) narrow.push_back(path[i] < 128 ? static_cast<char>(path[i]) : '?');
  return lower(narrow);
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A value under the user's stored environment (HKEY_CURRENT_USER\Environment), removed again
// when the test is done.
class StoredUserVariable {
 public:
  StoredUserVariable(const wchar_t* name, DWORD type, const std::wstring& value) : name_(name) {
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      ADD_FAILURE() << "the user's environment key cannot be opened";
      return;
    }
    const LONG stored = ::RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(stored, ERROR_SUCCESS);
  }
  ~StoredUserVariable() {
    if (key_ == nullptr) return;
    ::RegDeleteValueW(key_, name_);
    ::RegCloseKey(key_);
  }
  StoredUserVariable(const StoredUserVariable&) = delete;
  StoredUserVariable& operator=(const StoredUserVariable&) = delete;

 private:
  const wchar_t* name_;
  HKEY key_ = nullptr;
};

class PtyWindowsTest : public test::PtySessionTest {};

TEST_F(PtyWindowsTest, TheShellIsComspecOrPowerShellFoundAlongPathWithPathext) {
  const struct {
    const char* name;
    std::optional<std::string> comspec;
    std::string chosen;
    std::string image;  // how the started program's file name ends
  } cases[] = {
      {"COMSPEC without folder or extension", "cmd", "cmd", "\\cmd.exe"},
      {"COMSPEC blank", " ", "powershell.exe", "\\powershell.exe"},
      {"no COMSPEC", std::nullopt, "powershell.exe", "\\powershell.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::EnvGuard guard("COMSPEC");
    if (c.comspec) {
      test::set_env("COMSPEC", *c.comspec);
    } else {
      test::unset_env("COMSPEC");
    }
    EXPECT_EQ(os::pty_default_shell(), c.chosen);
    const uint32_t id = spawn();
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(ends_with(image_of(shell_pid(id)), c.image)) << image_of(shell_pid(id));
    EXPECT_TRUE(kill_pty(map_, id).is_ok());
  }
}

TEST_F(PtyWindowsTest, NewTerminalSeesTheUsersStoredVariablesExpanded) {
  // Stored after this program started, so only the registry can have told the shell.
  test::EnvGuard host("QLM_TEST_HOST_FOLDER");
  test::set_env("QLM_TEST_HOST_FOLDER", "C:\\from-host");
  const StoredUserVariable plain(L"QLM_TEST_STORED", REG_SZ, L"stored value");
  const StoredUserVariable expandable(L"QLM_TEST_EXPANDED", REG_EXPAND_SZ, L"%QLM_TEST_HOST_FOLDER%\\tools");
  const uint32_t id = spawn();
  type(id, "echo V[%QLM_TEST_STORED%][%QLM_TEST_EXPANDED%]");
  read_until(id, "V[stored value][C:\\from-host\\tools]");
}

}  // namespace
}  // namespace qlm::pty
