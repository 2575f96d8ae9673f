// The environment of a new Windows terminal: the merge of the host's variables with the
// machine's and the user's from the registry. Pure, on every platform; pty_windows_test.cpp
// reads the real registry under Windows (or Wine).

#include "os/windows_environment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qlm::os::EnvironmentEntries;

std::wstring block_of(const EnvironmentEntries& host, const EnvironmentEntries& machine, const EnvironmentEntries& user) {
  return qlm::os::environment_block(qlm::os::merge_terminal_environment(host, machine, user));
}

// A block written with '|' for each null.
std::wstring nulls(std::wstring text) {
  for (wchar_t& c : text) {
    if (c == L'|') c = L'\0';
  }
  return text;
}

TEST(WindowsEnvironment, RegistryVariablesGoOverTheHostsAndTheUsersPathIsAppended) {
  const struct {
    const char* name;
    EnvironmentEntries host, machine, user;
    std::wstring block;
  } cases[] = {
      {"the host's alone", {{L"A", L"1"}, {L"b", L"2"}}, {}, {}, L"A=1|b=2||"},
      {"the machine's over the host's, whatever the letter case", {{L"TEMP", L"C:\\h"}}, {{L"Temp", L"C:\\m"}}, {},
       L"Temp=C:\\m||"},
      {"the user's over the machine's", {}, {{L"TEMP", L"C:\\m"}}, {{L"temp", L"C:\\u"}}, L"temp=C:\\u||"},
      {"the machine's USERNAME is left out", {{L"USERNAME", L"student"}}, {{L"UserName", L"SYSTEM"}}, {},
       L"USERNAME=student||"},
      {"the user's USERNAME is not", {{L"USERNAME", L"student"}}, {}, {{L"USERNAME", L"other"}}, L"USERNAME=other||"},
      {"the user's PATH appended to the machine's", {{L"PATH", L"C:\\host"}}, {{L"Path", L"C:\\Windows"}},
       {{L"PATH", L"C:\\Users\\s\\bin"}}, L"PATH=C:\\Windows;C:\\Users\\s\\bin||"},
      {"the user's Path appended to the host's when the machine has none", {{L"Path", L"C:\\host"}}, {},
       {{L"path", L"C:\\u"}}, L"path=C:\\host;C:\\u||"},
      {"the user's PATH alone when there is none before", {}, {}, {{L"PATH", L"C:\\u"}}, L"PATH=C:\\u||"},
      {"an empty user PATH still appends its separator", {}, {{L"PATH", L"C:\\m"}}, {{L"PATH", L""}}, L"PATH=C:\\m;||"},
      {"names sorted without regard to case", {{L"b", L"2"}, {L"A", L"1"}, {L"C", L"3"}}, {}, {}, L"A=1|b=2|C=3||"},
      {"nothing at all", {}, {}, {}, L"|"},
  };
  for (const auto& c : cases) EXPECT_EQ(block_of(c.host, c.machine, c.user), nulls(c.block)) << c.name;
}

}  // namespace
