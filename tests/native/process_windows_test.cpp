// The process commands where only Windows can tell: batch files, which Windows runs through
// cmd.exe and so through cmd.exe's own parsing of the command line. Run under Wine by
// scripts/windows-test.sh; the rules themselves are tables in windows_command_line_test.cpp and
// windows_program_search_test.cpp.

#include "commands/process/process_commands.h"
#include "support/eventually.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qlm::process::ProcessMap;

// A batch file that prints its arguments as cmd.exe hands them over, in one line.
class BatchFile : public ::testing::Test {
 protected:
  void SetUp() override {
    script_ = (std::filesystem::path(folder_.path()) / "qlm-args.cmd").string();
    std::ofstream(script_, std::ios::binary) << "@echo off\r\necho ARGS[%*]\r\n";
  }

  qlm::test::TempFolder folder_;
  std::string script_;
};

// Wine's cmd.exe expands %NAME% once more inside the text a script's %* stands for (Windows'
// does not), so there a name the escaping kept comes out expanded; what Wine still shows for
// those arguments is that no second command ran and the text stayed one quoted argument.
bool script_expands_arguments_again() { return qlm::test::under_wine(); }

TEST_F(BatchFile, HostileArgumentsReachTheScriptWithoutRunningASecondCommand) {
  const struct {
    const char* name;
    std::string argument;
    std::string seen;  // %* as the script sees it
  } cases[] = {
      {"a plain word", "plain", "plain"},
      {"a quote, then a second command", R"(" & echo INJECTED & ")", R"(""" & echo INJECTED & """)"},
      {"an ampersand", "& echo INJECTED", R"("& echo INJECTED")"},
      {"a pipe", "| echo INJECTED", R"("| echo INJECTED")"},
      {"a redirection and a caret", "x > qlm-injected.txt ^", R"("x > qlm-injected.txt ^")"},
      {"a backslash before a quote", R"(\" & echo INJECTED)", R"("\\"" & echo INJECTED")"},
      {"parentheses", "(echo INJECTED)", "\"(echo INJECTED)\""},
      {"a variable stays a name", "%COMSPEC%", R"("%COMSPEC%")"},
      {"a variable that would give a quote", "%CMDCMDLINE:~-1%& echo INJECTED", R"("%CMDCMDLINE:~-1%& echo INJECTED")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qlm::CommandResult result = qlm::process::run_command(script_, {c.argument});
    ASSERT_TRUE(result.is_ok()) << result.error_text();
    const std::string output = result.value().get<std::string>();
    if (c.argument.find('%') != std::string::npos && script_expands_arguments_again()) {
      EXPECT_EQ(output.rfind("ARGS[\"", 0), 0u) << output;
      EXPECT_EQ(output.find("\r\n"), output.size() - 2) << output;
      EXPECT_EQ(output.substr(output.size() - 4), "\"]\r\n") << output;
    } else {
      EXPECT_EQ(output, "ARGS[" + c.seen + "]\r\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder_.path()) / "qlm-injected.txt"));
  EXPECT_FALSE(std::filesystem::exists("qlm-injected.txt"));
}

// What the escaping prevents: the same argument quoted only by the C runtime's rules (as for any
// other program) leaves cmd.exe a quote it pairs differently, and the rest runs as a command.
TEST_F(BatchFile, QuotingForTheCRuntimeAloneWouldRunTheSecondCommand) {
  const qlm::CommandResult result = qlm::process::run_command("cmd.exe", {"/d", "/c", script_, "\"&echo INJECTED"});
  ASSERT_TRUE(result.is_ok()) << result.error_text();
  EXPECT_NE(result.value().get<std::string>().find("\nINJECTED"), std::string::npos) << result.value();
}

TEST_F(BatchFile, ALineBreakIsRefusedAndNothingRuns) {
  ProcessMap map;
  for (const std::string argument : {"a\nb", "a\r\necho INJECTED"}) {
    const qlm::CommandResult run = qlm::process::run_command(script_, {argument});
    EXPECT_EQ(run.error_text(), "Failed to run " + script_ + ": a batch file cannot be given an argument holding a line break");
    const qlm::CommandResult spawned = qlm::process::spawn_process(map, script_, {argument});
    EXPECT_EQ(spawned.error_text(),
              "Failed to spawn " + script_ + ": a batch file cannot be given an argument holding a line break");
  }
  EXPECT_TRUE(map.children.empty());
}

TEST_F(BatchFile, FoundAlongPathAndByANameWindowsShortens) {
  qlm::test::EnvGuard path("PATH");
  qlm::test::set_env("PATH", folder_.path() + ";" + qlm::test::get_env("PATH").value_or(""));
  for (const std::string& program : {std::string("qlm-args.cmd"), script_ + ".", script_ + " "}) {
    SCOPED_TRACE(program);
    const qlm::CommandResult result = qlm::process::run_command(program, {"a&b"});
    ASSERT_TRUE(result.is_ok()) << result.error_text();
    EXPECT_EQ(result.value(), "ARGS[\"a&b\"]\r\n");
  }
}

TEST_F(BatchFile, SpawnedInTheBackgroundWithTheSameEscaping) {
  const std::string mark = (std::filesystem::path(folder_.path()) / "qlm-injected.txt").string();
  ProcessMap map;
  const qlm::CommandResult spawned = qlm::process::spawn_process(map, script_, {"\" & cd > " + mark + " & \""});
  ASSERT_TRUE(spawned.is_ok()) << spawned.error_text();
  const auto pid = spawned.value().get<uint32_t>();
  EXPECT_TRUE(qlm::test::eventually([&] { return !qlm::process::is_process_running(map, pid).value().get<bool>(); }));
  EXPECT_TRUE(qlm::process::kill_process(map, pid).is_ok());
  EXPECT_FALSE(std::filesystem::exists(mark));
}

}  // namespace
