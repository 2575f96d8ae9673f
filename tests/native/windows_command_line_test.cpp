// The command-line rules of Windows (how a C runtime splits a command line back into
// arguments), as the Windows backend quotes each argument. Pure text: tested on every platform.

#include "os/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowsCommandLine, QuotesEachArgumentSoItSplitsBackUnchanged) {
  const struct {
    const char* name;
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"plain word", "hello", "hello"},
      {"backslashes without quote or blank stay as they are", R"(C:\dir\file.txt)", R"(C:\dir\file.txt)"},
      {"space", "two words", R"("two words")"},
      {"tab", "a\tb", "\"a\tb\""},
      {"empty argument", "", R"("")"},
      {"quote", R"(say "hi")", R"("say \"hi\"")"},
      {"lone quote", R"(")", R"("\"")"},
      {"backslash before a quote is doubled", R"(a\"b)", R"("a\\\"b")"},
      {"two backslashes before a quote", R"(a\\"b)", R"("a\\\\\"b")"},
      {"trailing backslash before the closing quote", R"(C:\Program Files\)", R"("C:\Program Files\\")"},
      {"trailing backslashes without blank need no quotes", R"(C:\dir\\)", R"(C:\dir\\)"},
      {"backslashes inside a quoted argument stay single", R"(a b\c)", R"("a b\c")"},
      {"shell characters are not special here", "a;b|c&d", "a;b|c&d"},
  };
  for (const auto& c : cases) EXPECT_EQ(qlm::os::quote_windows_argument(c.argument), c.quoted) << c.name;
}

TEST(WindowsCommandLine, ProgramThenArgumentsSeparatedBySpaces) {
  EXPECT_EQ(qlm::os::windows_command_line("prog.exe", {}), "prog.exe");
  EXPECT_EQ(qlm::os::windows_command_line(R"(C:\Program Files\x.exe)", {"a b", "", "c"}),
            R"("C:\Program Files\x.exe" "a b" "" c)");
  EXPECT_EQ(qlm::os::windows_command_line("", {"x"}), R"("" x)");
}

}  // namespace
