// The command line: the parser's table, then the built program run as a process with no
// display for each switch (it must answer without opening a window).

#include "app/command_line.h"
#include "os/process.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using qlm::app::CommandLine;
using Action = CommandLine::Action;

namespace {

// The build must define QLM_BINARY_DIR as a string literal, and the program must already be built
// under it when these tests run.
const std::string kProgram = std::string(QLM_BINARY_DIR) + "/src/qlm-student";

}  // namespace

// The rows fix the precedence: an unknown switch beats an earlier --help, and --help beats an
// earlier --version. --automation only sets its flag and is kept even when the line is refused.
// "--version=2" is not split at the equals sign, and an empty argument counts as unexpected rather
// than being skipped.
TEST(CommandLine, ParsesSwitchesAndRefusesWhatItDoesNotKnow) {
  const struct Case {
    std::vector<std::string_view> args;
    Action action;
    bool automation;
    std::string error;
  } cases[] = {
      {{}, Action::OpenWindow, false, ""},
      {{"--automation"}, Action::OpenWindow, true, ""},
      {{"--version"}, Action::PrintVersion, false, ""},
      {{"--help"}, Action::PrintHelp, false, ""},
      {{"-h"}, Action::PrintHelp, false, ""},
      {{"--version", "--help"}, Action::PrintHelp, false, ""},
      {{"--automation", "--version"}, Action::PrintVersion, true, ""},
      {{"--bogus"}, Action::Refuse, false, "unknown switch '--bogus'"},
      {{"--help", "-x"}, Action::Refuse, false, "unknown switch '-x'"},
      {{"--version=2"}, Action::Refuse, false, "unknown switch '--version=2'"},
      {{"--automation", "notes.txt"}, Action::Refuse, true, "unexpected argument 'notes.txt'"},
      {{""}, Action::Refuse, false, "unexpected argument ''"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets make an empty argument visible: {""} is traced as "[]", while no arguments at
    // all give an empty trace.
    for (auto arg : c.args) joined += "[" + std::string(arg) + "]";
    SCOPED_TRACE(joined);
    const CommandLine line = qlm::app::parse_command_line(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.automation, c.automation);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(CommandLine, HelpNamesEverySwitchAndTheEnvironmentItReads) {
  const std::string help = qlm::app::help_text(qlm::app::AppSettings{});
  EXPECT_TRUE(help.starts_with(qlm::app::usage_text(qlm::app::AppSettings{})));
  for (const char* word : {"--automation", "--help", "--version", "ANTHROPIC_API_KEY", "QLM_ANTHROPIC_BASE_URL",
                           "SHELL", "HOME", "PATH", "XDG_DATA_HOME", "XDG_CACHE_HOME", "DISPLAY"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word;
  }
}

// The real program, started without DISPLAY or WAYLAND_DISPLAY.
TEST(CommandLine, ProgramAnswersEachSwitchWithoutADisplay) {
  // The same text opens the help on standard output and closes each refusal on standard error, so
  // a change to the usage has to be made here as well.
  const std::string usage = "Usage: qlm-student [--automation]\n       qlm-student --help | --version\n";
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts;  // standard output begins with this
    std::string err;         // standard error, exactly
  } cases[] = {
      {{"--version"}, 0, "QLM Student 0.1.4\n", ""},
      {{"--help"}, 0, usage + "\nQLM Student 0.1.4: ", ""},
      {{"--bogus"}, 2, "", "qlm-student: unknown switch '--bogus'\n" + usage},
      {{"--version", "extra"}, 2, "", "qlm-student: unexpected argument 'extra'\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    // env removes the two variables for the child only, leaving the test process's own environment
    // alone. What follows kProgram goes to the program.
    std::vector<std::string> argv = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", kProgram};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = qlm::os::run_captured("env", argv);
    ASSERT_TRUE(run) << run.error_text();
    ASSERT_TRUE(run.value().exit_code.has_value()) << "ended by a signal";
    EXPECT_EQ(*run.value().exit_code, c.status) << run.value().standard_error;
    // Every string starts with the empty string, so an empty expectation needs an exact
    // comparison, or a refusal that also wrote to standard output would pass.
    if (c.out_starts.empty()) {
      EXPECT_EQ(run.value().standard_output, "");
    } else {
      EXPECT_TRUE(run.value().standard_output.starts_with(c.out_starts)) << run.value().standard_output;
    }
    // Compared in full, so even a stray warning on standard error fails the row.
    EXPECT_EQ(run.value().standard_error, c.err);
  }
}
