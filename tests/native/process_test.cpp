// run_command, spawn_process, is_process_running and kill_process against real child programs,
// on every platform (the POSIX-only cases are in process_posix_test.cpp).

#include "commands/process/process_commands.h"
#include "support/eventually.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using qlm::process::ProcessMap;
using qlm::test::eventually;

const std::string kEmit = qlm::test::helper_program("proc_emit");
// U+FFFD, the Unicode replacement character, as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

class ProcessCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kEmit)) << "helper program not built: " << kEmit;
  }
};

// ---- run_command ----

struct RunCase {
  // Becomes part of the GoogleTest test name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  std::string program;
  std::vector<std::string> args;
  bool succeeds;
  std::string text;  // the answer, or the error
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Deriving from the fixture makes its helper check run before every row of the table.
class RunCommandTable : public ProcessCommands, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCommandTable, AnswersOutputOrErrorLineByLine) {
  const RunCase& c = GetParam();
  const qlm::CommandResult result = qlm::process::run_command(c.program, c.args);
  // Stops here on the wrong outcome, so the branches below read only the side of the result that
  // was expected.
  ASSERT_EQ(result.is_ok(), c.succeeds) << result.error_text();
  if (c.succeeds) {
    EXPECT_EQ(result.value(), c.text);
  } else {
    EXPECT_EQ(result.error_text(), c.text);
  }
}

// A doubled backslash leaves the escape for the helper to decode: "out:one\\ntwo" makes it write
// the 7 bytes of "one", a line feed and "two", and the answer gains a final line feed, 8 bytes in
// all. Output that already ends in one gets no second. In the invalid UTF-8 row \xff becomes one
// replacement character and the cut-off pair \xe2\x82 together becomes one more. The NUL row gives
// the string's length because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    RealPrograms, RunCommandTable,
    ::testing::Values(
        RunCase{"two_lines_without_final_line_feed", kEmit, {"out:one\\ntwo"}, true, "one\ntwo\n"},
        RunCase{"final_line_feed_not_doubled", kEmit, {"out:one\\ntwo\\n"}, true, "one\ntwo\n"},
        RunCase{"empty_lines_kept", kEmit, {"out:a\\n\\n\\nb"}, true, "a\n\n\nb\n"},
        RunCase{"carriage_return_stays_in_line", kEmit, {"out:a\\r\\nb"}, true, "a\r\nb\n"},
        RunCase{"no_output", kEmit, {}, true, ""},
        RunCase{"invalid_utf8_replaced", kEmit, {"out:a\\xffb\\xe2\\x82"}, true, "a" + kReplacement + "b" + kReplacement + "\n"},
        RunCase{"standard_error_with_exit_2", kEmit, {"out:not this", "err:bad\\nthing", "exit:2"}, false, "bad\nthing\n"},
        RunCase{"exit_0_with_only_standard_error", kEmit, {"err:warning\\n"}, true, ""},
        RunCase{"failure_without_standard_error", kEmit, {"out:x", "exit:1"}, false, ""},
        RunCase{"standard_input_is_closed_at_once", kEmit, {"stdin"}, true, "stdin closed\n"},
        RunCase{"arguments_passed_one_by_one_without_shell", kEmit,
                {"echo-args", "two words", "$HOME", "*", "", "'q' \"d\"", "a;b|c"}, true,
                "two words\n$HOME\n*\n\n'q' \"d\"\na;b|c\n"},
        RunCase{"program_not_found", "qlm-no-such-program", {}, false,
                "Failed to run qlm-no-such-program: " + qlm::test::file_not_found_text()},
        RunCase{"nul_in_argument", kEmit, {std::string("a\0b", 3)}, false,
                "Failed to run " + kEmit + ": the program name or an argument contains a NUL character"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessCommands, RunCommandReadsMegabytesFromBothStreamsWithoutStalling) {
  // 4194304 bytes per stream, far more than a pipe holds. The helper alternates between the
  // streams in 4096-byte chunks, so a caller that read one to its end before touching the other
  // would leave the helper blocked on the full one, and both would wait forever.
  constexpr size_t kBytes = 4 * 1024 * 1024;
  struct Case {
    std::string exit;
    bool succeeds;
    // The helper fills standard output with 'o' and standard error with 'e', so this letter shows
    // which stream the answer came from.
    char fill;
  };
  for (const Case& c : {Case{"exit:0", true, 'o'}, Case{"exit:3", false, 'e'}}) {
    SCOPED_TRACE(c.exit);
    const qlm::CommandResult result = qlm::process::run_command(kEmit, {"bulk:" + std::to_string(kBytes), c.exit});
    ASSERT_EQ(result.is_ok(), c.succeeds);
    const std::string text = c.succeeds ? result.value().get<std::string>() : result.error_text();
    // The exact size also makes the loop below sound: 4194304 is 65536 lines of 64 bytes, so the
    // last comparison still covers a whole line.
    ASSERT_EQ(text.size(), kBytes);
    std::string expected_line(63, c.fill);
    expected_line += '\n';
    for (size_t at = 0; at < text.size(); at += expected_line.size()) {
      ASSERT_EQ(text.compare(at, expected_line.size(), expected_line), 0) << "at byte " << at;
    }
  }
}

// ---- spawn_process, is_process_running, kill_process ----

TEST_F(ProcessCommands, RunningProgramIsKilledOnceAndReaped) {
  ProcessMap map;
  // Ten minutes is far longer than the test takes, so the program can only have ended because it
  // was killed.
  const qlm::CommandResult spawned = qlm::process::spawn_process(map, kEmit, {"sleep:600"});
  ASSERT_TRUE(spawned.is_ok()) << spawned.error_text();
  const auto pid = spawned.value().get<uint32_t>();

  EXPECT_EQ(qlm::process::is_process_running(map, pid).value(), true);

  const qlm::CommandResult first_kill = qlm::process::kill_process(map, pid);
  EXPECT_TRUE(first_kill.is_ok()) << first_kill.error_text();
  EXPECT_TRUE(map.children.empty());
  EXPECT_EQ(qlm::process::is_process_running(map, pid).value(), false);
  // Polled, unlike the map check above: the entry must be gone when kill_process returns, but the
  // reaping of a program that was still running may finish a little later.
  EXPECT_TRUE(eventually([&] { return qlm::test::child_reaped(pid); })) << "killed program was never reaped";

  // The id is no longer registered, so this call has nothing to signal and answers success with a
  // null value.
  const qlm::CommandResult second_kill = qlm::process::kill_process(map, pid);
  EXPECT_TRUE(second_kill.is_ok());
  EXPECT_TRUE(second_kill.value().is_null());
}

TEST_F(ProcessCommands, ProgramThatEndedByItselfStaysRegisteredUntilKilled) {
  ProcessMap map;
  const qlm::CommandResult spawned = qlm::process::spawn_process(map, kEmit, {"exit:0"});
  ASSERT_TRUE(spawned.is_ok()) << spawned.error_text();
  const auto pid = spawned.value().get<uint32_t>();

  ASSERT_TRUE(eventually([&] { return !qlm::process::is_process_running(map, pid).value().get<bool>(); }));
  // Asking again neither fails nor removes, and the ended program's id stays reserved.
  EXPECT_EQ(qlm::process::is_process_running(map, pid).value(), false);
  EXPECT_EQ(map.children.count(pid), 1u);
  // An unreaped child keeps its process id, so the system cannot give that id to an unrelated
  // program while the map still refers to it.
  EXPECT_TRUE(qlm::test::child_held(pid));

  const qlm::CommandResult killed = qlm::process::kill_process(map, pid);
  EXPECT_TRUE(killed.is_ok()) << killed.error_text();
  EXPECT_TRUE(map.children.empty());
  // Checked without polling, because a program that has already ended can be collected before
  // kill_process returns.
  EXPECT_TRUE(qlm::test::child_reaped(pid)) << "an ended program is reaped by kill_process itself";
}

TEST_F(ProcessCommands, UnknownIdIsNotRunningAndKillingItDoesNothing) {
  ProcessMap map;
  const qlm::CommandResult spawned = qlm::process::spawn_process(map, kEmit, {"sleep:600"});
  ASSERT_TRUE(spawned.is_ok());
  const auto pid = spawned.value().get<uint32_t>();
  // Only absent from this map: the system may well have given the id to some other process, which
  // is why killing it must do nothing.
  const uint32_t unknown = pid + 1;

  EXPECT_EQ(qlm::process::is_process_running(map, unknown).value(), false);
  EXPECT_TRUE(qlm::process::kill_process(map, unknown).is_ok());
  // The largest uint32_t turns into -1 as a signed pid, which POSIX calls such as kill and waitpid
  // take to mean many processes or any child, not a single one.
  EXPECT_EQ(qlm::process::is_process_running(map, 0xFFFFFFFFu).value(), false);
  EXPECT_EQ(map.children.count(pid), 1u) << "another id must not touch a registered program";
  EXPECT_EQ(qlm::process::is_process_running(map, pid).value(), true);
  // Ends the sleeping helper, which would otherwise outlive the test by minutes.
  EXPECT_TRUE(qlm::process::kill_process(map, pid).is_ok());
}

TEST_F(ProcessCommands, SpawnFailuresNameTheProgramAndRegisterNothing) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string error;
  };
  // The NUL argument is built with an explicit length of 1, since the literal alone would give an
  // empty string, which is a valid argument.
  const std::vector<Case> cases = {
      {"qlm-no-such-program", {}, "Failed to spawn qlm-no-such-program: " + qlm::test::file_not_found_text()},
      {kEmit, {std::string("\0", 1)},
       "Failed to spawn " + kEmit + ": the program name or an argument contains a NUL character"},
  };
  ProcessMap map;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const qlm::CommandResult result = qlm::process::spawn_process(map, c.program, c.args);
    ASSERT_FALSE(result.is_ok());
    EXPECT_EQ(result.error_text(), c.error);
    // One map serves both cases, so it must still be empty after each failed start.
    EXPECT_TRUE(map.children.empty());
  }
}

}  // namespace
