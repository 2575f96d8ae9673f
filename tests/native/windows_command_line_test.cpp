// The command-line rules of Windows (how a C runtime splits a command line back into
// arguments), as the Windows backend quotes each argument, and the command line that runs a
// batch file through cmd.exe. Pure text: tested on every platform; process_windows_test.cpp runs
// a batch file for real under Windows (or Wine).

#include "os/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Quotes appear only when the argument is empty or holds a space, a tab or a quote. Backslashes
// are doubled only in front of a quote, either one in the text or the closing one, and a quote in
// the text gets one more to escape it: two backslashes and a quote become five backslashes and the
// quote.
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

// The program is quoted by the same rule as the arguments. An empty one still leaves "" in its
// place, or "x" would be read as the program.
TEST(WindowsCommandLine, ProgramThenArgumentsSeparatedBySpaces) {
  EXPECT_EQ(qlm::os::windows_command_line("prog.exe", {}), "prog.exe");
  EXPECT_EQ(qlm::os::windows_command_line(R"(C:\Program Files\x.exe)", {"a b", "", "c"}),
            R"("C:\Program Files\x.exe" "a b" "" c)");
  EXPECT_EQ(qlm::os::windows_command_line("", {"x"}), R"("" x)");
}

// Holds no blank, yet the expected lines below quote it: a batch script's name is quoted in every
// case.
constexpr const char* kScript = R"(C:\t\x.bat)";

// The command line for the script with the one argument given.
std::string batch_line_with(const std::string& argument) {
  const qlm::Outcome<std::string> line = qlm::os::windows_batch_command_line(kScript, {argument});
  // Turns a refusal into text, so the tables and the refusal test can compare plain strings.
  return line ? line.value() : "refused: " + line.error_text();
}

TEST(WindowsBatchCommandLine, CmdRunsTheScriptWithEveryArgumentQuotedUnlessHarmless) {
  // cmd strips the outermost pair of quotes after /c, which leaves the script's own quotes intact.
  // /v:OFF keeps exclamation marks literal, /e:ON enables the substring syntax used for percent
  // signs, and /d skips AutoRun commands.
  EXPECT_EQ(qlm::os::windows_batch_command_line(kScript, {}).value(), R"(cmd.exe /e:ON /v:OFF /d /c ""C:\t\x.bat"")");
  EXPECT_EQ(qlm::os::windows_batch_command_line(kScript, {"a", "b c"}).value(),
            R"(cmd.exe /e:ON /v:OFF /d /c ""C:\t\x.bat" a "b c"")");
  const std::string start = R"(cmd.exe /e:ON /v:OFF /d /c ""C:\t\x.bat" )";
  // A quote is doubled here, not escaped by a backslash. Each percent sign becomes %%cd:~,%
  // because cmd expands %cd:~,% to nothing and leaves the first percent alone: "100%" is written
  // "100%%cd:~,%" and arrives as 100%, and %PATH% no longer names a variable.
  const struct {
    const char* name;
    std::string argument;
    std::string written;  // as it stands after the script's name
  } cases[] = {
      {"a plain word", "build", "build"},
      {"the harmless punctuation", R"(C:\dir\a-b_c.d/e:f?g@h#$*+)", R"(C:\dir\a-b_c.d/e:f?g@h#$*+)"},
      {"empty", "", R"("")"},
      {"a blank", "two words", R"("two words")"},
      {"a tab", "a\tb", "\"a\tb\""},
      {"cmd's own characters", "a&b|c<d>e^f(g)h,i;j=k", R"("a&b|c<d>e^f(g)h,i;j=k")"},
      {"a quote is doubled", R"(say "hi")", R"("say ""hi""")"},
      {"a quote and a second command", R"(" & calc & ")", R"(""" & calc & """)"},
      {"a variable", "%PATH%", R"("%%cd:~,%PATH%%cd:~,%")"},
      {"a lone percent", "100%", R"("100%%cd:~,%")"},
      {"an exclamation mark (delayed expansion is off)", "!x!", R"("!x!")"},
      {"a trailing backslash is doubled before the closing quote", R"(C:\dir\)", R"("C:\dir\\")"},
      {"backslashes before a quote are doubled", R"(a\"b)", R"("a\\""b")"},
      {"a letter beyond ASCII", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"a C1 control character", "a\xC2\x85" "b", "\"a\xC2\x85" "b\""},
  };
  // The added quote closes the outer pair that start opens.
  for (const auto& c : cases) EXPECT_EQ(batch_line_with(c.argument), start + c.written + "\"") << c.name;
}

// cmd ends a command at a line break, even inside quotes, so no quoting could carry one; a lone
// carriage return is refused too. In the script's name, a quote would end the quoting early and a
// final backslash would stand right before the closing quote.
TEST(WindowsBatchCommandLine, WhatCmdCannotBeGivenSafelyIsRefused) {
  const std::string line_break = "refused: a batch file cannot be given an argument holding a line break";
  EXPECT_EQ(batch_line_with("a\nb"), line_break);
  EXPECT_EQ(batch_line_with("a\r\ncalc"), line_break);
  EXPECT_EQ(batch_line_with("a\r"), line_break);
  const std::string name = "a batch file's name cannot hold a quote or end in a backslash";
  EXPECT_EQ(qlm::os::windows_batch_command_line(R"(C:\t\x".bat)", {}).error_text(), name);
  EXPECT_EQ(qlm::os::windows_batch_command_line(R"(C:\t\)", {}).error_text(), name);
}

}  // namespace
