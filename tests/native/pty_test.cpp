// Terminal sessions on real shells and real pseudo-terminals (POSIX terminals, or Windows
// pseudo-consoles), through the commands: the cases every platform shares. The shell's dialect
// comes from support/test_platform.h and the session fixture from support/pty_session_test.h;
// pty_posix_test.cpp holds what only POSIX can show, pty_windows_test.cpp what only Windows can.

#include "commands/pty/pty_commands.h"
#include "commands/pty/pty_interrupt.h"
#include "commands/pty/pty_map.h"
#include "commands/pty/pty_output.h"
#include "common/utf8.h"
#include "os/pty.h"
#include "support/pty_session_test.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace qlm::pty {
namespace {

using test::eventually;
using test::PtyRead;

const std::string kEuro = "\xE2\x82\xAC";
const std::string kReplacement = "\xEF\xBF\xBD";

// Wine's pseudo-console host does not implement resizing (ResizePseudoConsole answers
// E_NOTIMPL), so a session under Wine keeps the size it was opened with.
bool resizing_unsupported() { return test::under_wine(); }

class PtyTest : public test::PtySessionTest {
 protected:
  // Starts the helper program from the session's shell, to sleep without reading its input, in
  // the background or not; answers its id.
  uint32_t start_sleeper(uint32_t id, bool background) {
    const size_t from = seen_[id].size();
    const std::string program = test::helper_program("proc_emit");
    type(id, background ? test::test_shell().start_in_background(program, "report-pid sleep:600")
                        : test::test_shell().run(program, "report-pid sleep:600"));
    const size_t number = read_until(id, "PID=", from);
    read_until(id, ";", number);
    return static_cast<uint32_t>(std::stoul(seen_[id].substr(number)));
  }
};

// ---- ids and unknown ids ----

TEST_F(PtyTest, IdsRiseAcrossKills) {
  const uint32_t first = NEXT_PTY_ID.load();
  const uint32_t a = spawn();
  EXPECT_EQ(a, first);
  EXPECT_TRUE(kill_pty(map_, a).is_ok());
  const uint32_t b = spawn();
  EXPECT_TRUE(kill_pty(map_, b).is_ok());
  const uint32_t c = spawn();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, b + 1);
}

TEST_F(PtyTest, UnknownIdsAnswerNotFoundAndActOnlyCommandsSucceed) {
  const uint32_t never = 4000000000u;
  EXPECT_EQ(read_pty(map_, never).error_text(), "PTY session 4000000000 not found");
  EXPECT_EQ(get_pty_cwd(map_, never).error_text(), "PTY session 4000000000 not found");
  for (const CommandResult& r : {write_pty(map_, never, "ls\n"), resize_pty(map_, never, 100, 30), kill_pty(map_, never)}) {
    EXPECT_TRUE(r.is_ok()) << r.error_text();
    EXPECT_TRUE(r.value().is_null());
  }

  const uint32_t id = spawn();
  ASSERT_TRUE(kill_pty(map_, id).is_ok());
  const std::string text = "PTY session " + std::to_string(id) + " not found";
  EXPECT_EQ(read_pty(map_, id).error_text(), text);
  EXPECT_EQ(get_pty_cwd(map_, id).error_text(), text);
  EXPECT_TRUE(write_pty(map_, id, "ls\n").is_ok());
  EXPECT_TRUE(resize_pty(map_, id, 100, 30).is_ok());
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_TRUE(map_.sessions.empty());
}


TEST_F(PtyTest, KillTwice) {
  const uint32_t id = spawn();
  ready(id);
  const uint32_t pid = shell_pid(id);
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_TRUE(test::process_ended(pid));
  EXPECT_TRUE(test::child_reaped(pid)) << "the shell must have been collected";
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_EQ(read_pty(map_, id).error_text(), "PTY session " + std::to_string(id) + " not found");
}

// ---- reading and writing ----

TEST_F(PtyTest, EchoRoundTrip) {
  const uint32_t id = spawn();
  type(id, test::test_shell().print("round_42_trip"));
  read_until(id, "round_42_trip");
}

TEST_F(PtyTest, ExitThreeReportsStatusWithOutputRepeatedly) {
  const uint32_t id = spawn();
  ready(id);
  type(id, test::test_shell().print("last_42_words"));
  read_until(id, "last_42_words");
  type(id, "exit 3");
  const PtyRead ended = read_until_ended(id);
  EXPECT_FALSE(ended.running);
  EXPECT_EQ(ended.status, "Exited with code 3");
  for (int i = 0; i < 3; ++i) {
    const PtyRead again = test::read_pty_once(map_, id);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_FALSE(again.running);
    EXPECT_EQ(again.status, "Exited with code 3");
    EXPECT_EQ(again.output, "");
  }
  EXPECT_EQ(get_pty_cwd(map_, id).error_text(), "No PID available");
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
}

TEST_F(PtyTest, ExitZeroIsSuccess) {
  const uint32_t id = spawn();
  type(id, "exit 0");
  const PtyRead ended = read_until_ended(id);
  EXPECT_EQ(ended.status, "Success");
}

TEST_F(PtyTest, ResizeOfALiveSession) {
  if (resizing_unsupported()) GTEST_SKIP() << "Wine's pseudo-console host does not implement ResizePseudoConsole";
  const uint32_t id = spawn(120, 30);
  ready(id);
  const CommandResult resized = resize_pty(map_, id, 100, 40);
  EXPECT_TRUE(resized.is_ok()) << resized.error_text();
}

TEST_F(PtyTest, MissingShellFailsWithoutUsingAnId) {
  test::EnvGuard guard(test::test_shell().variable);
  test::set_env(test::test_shell().variable, test::missing_program());
  const uint32_t next = NEXT_PTY_ID.load();
  const CommandResult r = spawn_pty(map_, 80, 24);
  ASSERT_FALSE(r.is_ok());
  EXPECT_EQ(r.error_text(), "Failed to spawn shell `" + test::missing_program() + "`: " + test::file_not_found_description());
  EXPECT_EQ(NEXT_PTY_ID.load(), next);
}

// ---- ending sessions ----

TEST_F(PtyTest, KillEndsTheShellAndEverythingItStarted) {
  const uint32_t id = spawn();
  ready(id);
  const uint32_t shell = shell_pid(id);
  const uint32_t job = start_sleeper(id, true);
  ASSERT_FALSE(test::process_ended(job));
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_TRUE(test::child_reaped(shell));
  EXPECT_TRUE(eventually([&] { return test::process_ended(job); })) << "the background job " << job << " lives on";
}

TEST_F(PtyTest, EndingAllSessionsEndsEveryShellAndItsJobs) {
  const uint32_t a = spawn();
  const uint32_t b = spawn();
  ready(a);
  ready(b);
  const uint32_t job = start_sleeper(a, true);
  const uint32_t shells[] = {shell_pid(a), shell_pid(b)};
  ASSERT_FALSE(test::process_ended(job));

  EXPECT_EQ(end_pty_sessions(map_), 2u);
  EXPECT_TRUE(map_.sessions.empty());
  for (const uint32_t shell : shells) EXPECT_TRUE(test::child_reaped(shell)) << shell;
  EXPECT_TRUE(eventually([&] { return test::process_ended(job); }));
  EXPECT_EQ(read_pty(map_, a).error_text(), "PTY session " + std::to_string(a) + " not found");
  EXPECT_EQ(end_pty_sessions(map_), 0u);

  // Ids keep rising; the next page's sessions work as before.
  const uint32_t c = spawn();
  EXPECT_EQ(c, b + 1);
  type(c, test::test_shell().print("again_42"));
  read_until(c, "again_42");
}

// A program that never reads its input keeps the terminal's input full: write_pty still answers
// at once (the session's writer thread waits), and kill_pty ends that thread with the session.
TEST_F(PtyTest, KillEndsAWriterWaitingForAProgramThatNeverReads) {
  const long threads_before = test::thread_count();
  const uint32_t id = spawn();
  ready(id);
  const uint32_t program = start_sleeper(id, false);
  // Whole lines: a terminal keeps them for the program (a line longer than its queue would only
  // be cut), so the queue fills and the writer waits.
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += std::string(49, 'w') + test::test_shell().enter;
  write(id, lines);
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_TRUE(eventually([&] { return test::thread_count() <= threads_before; }))
      << test::thread_count() << " threads, " << threads_before << " before";
  EXPECT_TRUE(eventually([&] { return test::process_ended(program); }));
}

// Opening and ending many sessions (at the prompt, exiting, or just started) gives back every
// handle and thread, and collects every shell. Under Wine a session starts two processes through
// Wine's server (the console's anchor and the shell), a quarter of a second: fewer rounds there.
TEST_F(PtyTest, ManySessionsLeaveNothingBehind) {
  const int rounds = test::under_wine() ? 50 : 300;
  // The first sessions make the system open what it keeps for later ones; the counts are taken
  // after them, once their threads have ended.
  const long threads_at_start = test::thread_count();
  for (int i = 0; i < 2; ++i) {
    const uint32_t id = spawn();
    ready(id);
    kill_pty(map_, id);
  }
  eventually([&] { return test::thread_count() <= threads_at_start; }, std::chrono::seconds(5));
  const long handles_before = test::open_handle_count();
  const long threads_before = test::thread_count();
  std::vector<uint32_t> shells;
  for (int i = 0; i < rounds; ++i) {
    const uint32_t id = spawn();
    ASSERT_NE(id, 0u);
    shells.push_back(shell_pid(id));
    if (i % 3 == 0) ready(id);         // a shell at its prompt
    if (i % 3 == 1) type(id, "exit");  // a shell that may or may not have ended yet
    ASSERT_TRUE(kill_pty(map_, id).is_ok());
  }
  EXPECT_TRUE(map_.sessions.empty());
  for (const uint32_t shell : shells) EXPECT_TRUE(test::child_reaped(shell)) << shell;
  EXPECT_TRUE(eventually([&] { return test::open_handle_count() <= handles_before; }))
      << test::open_handle_count() << " handles open, " << handles_before << " before";
  EXPECT_TRUE(eventually([&] { return test::thread_count() <= threads_before; }))
      << test::thread_count() << " threads, " << threads_before << " before";
}

// ---- where a new terminal starts ----

TEST_F(PtyTest, NewTerminalStartsInTheHomeFolderWhenThatIsAFolder) {
  const test::TempFolder home;
  const struct {
    const char* name;
    std::string home;
    std::string folder;
  } cases[] = {
      {"a folder", home.path(), home.path()},
      {"no such folder: the host's own", (std::filesystem::path(home.path()) / "missing").string(),
       std::filesystem::current_path().string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::EnvGuard guard(test::test_shell().home_variable);
    test::set_env(test::test_shell().home_variable, c.home);
    const uint32_t id = spawn();
    type(id, test::test_shell().print_folder);
    read_until(id, "CWD[" + c.folder + "]");
    EXPECT_TRUE(kill_pty(map_, id).is_ok());
  }
}

// ---- UTF-8 across reads ----

class ScriptedReader final : public os::PtyReader {
 public:
  explicit ScriptedReader(std::deque<std::string> chunks) : chunks_(std::move(chunks)) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    if (chunks_.empty()) return 0;
    std::string chunk = std::move(chunks_.front());
    chunks_.pop_front();
    EXPECT_LE(chunk.size(), size);
    chunk.copy(buffer, chunk.size());
    return static_cast<std::ptrdiff_t>(chunk.size());
  }
  void interrupt() override {}

 private:
  std::deque<std::string> chunks_;
};

TEST(PtyOutputPump, CharacterSplitAcrossReadsIsCarriedOver) {
  const std::string run(4095, 'a');
  ScriptedReader reader({run + "\xE2", "\x82\xAC" "b", "\xF0\x9F", "\x98", "\x80!"});
  PtyOutput output;
  pump_pty_output(reader, output);
  EXPECT_TRUE(output.ended);
  EXPECT_EQ(output.text, run + kEuro + "b" + "\xF0\x9F\x98\x80!");
}

// The decoder copies runs of valid bytes whole; what lies around a replacement must survive.
TEST(Utf8Decode, ValidRunsAroundReplacementsKeepTheirBytes) {
  const std::string r = kReplacement;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ascii", "plain ascii"},
      {"a" + kEuro + "b\xF0\x9F\x98\x80" "c", "a" + kEuro + "b\xF0\x9F\x98\x80" "c"},
      {"ab\xFF" "cd", "ab" + r + "cd"},
      {"\xFF" "ab", r + "ab"},
      {"\xC0\xAF", r + r},                       // overlong: each byte on its own
      {"a\xED\xA0\x80" "b", "a" + r + r + r + "b"},  // a surrogate is not a character
      {"x" + kEuro + "\xE2\x82", "x" + kEuro + r},   // cut short at the end
      {"", ""},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(utf8::decode_lossy(bytes), text) << bytes;
  std::string carry;
  std::string out = "kept ";
  utf8::decode_lossy_streaming_append("a\xFF" "b\xE2\x82", carry, out);
  EXPECT_EQ(out, "kept a" + r + "b");
  EXPECT_EQ(carry, "\xE2\x82");
  utf8::decode_lossy_streaming_append("\xAC!", carry, out);
  EXPECT_EQ(out, "kept a" + r + "b" + kEuro + "!");
  EXPECT_TRUE(carry.empty());
}


TEST(PtyOutputPump, InvalidAndTruncatedBytesStillBecomeReplacement) {
  ScriptedReader reader({"x\xFFy", "z\xE2\x82"});  // the stream ends inside a character
  PtyOutput output;
  pump_pty_output(reader, output);
  EXPECT_EQ(output.text, "x" + kReplacement + "yz" + kReplacement);
}

TEST(PtyInterrupt, KeysDiscardOutputUnlessMadeLiteral) {
  const os::PtyInterruptKeys canonical{"\x03\x1c\x1a", '\x16'};
  const os::PtyInterruptKeys no_literal_next{"\x03\x1c\x1a", std::nullopt};
  const os::PtyInterruptKeys raw{"", std::nullopt};
  const struct {
    const char* name;
    const os::PtyInterruptKeys& keys;
    std::string input;
    bool pending_before;
    bool discards;
    bool pending_after;
  } cases[] = {
      {"plain typing", canonical, "ls -l\r", false, false, false},
      {"interrupt", canonical, "\x03", false, true, false},
      {"quit", canonical, "\x1c", false, true, false},
      {"suspend", canonical, "\x1a", false, true, false},
      {"interrupt inside a paste", canonical, "abc\x03" "def", false, true, false},
      {"made literal", canonical, "\x16\x03", false, false, false},
      {"literal-next made literal, then an interrupt", canonical, "\x16\x16\x03", false, true, false},
      {"literal-next ending a write", canonical, "abc\x16", false, false, true},
      {"made literal by the previous write", canonical, "\x03", true, false, false},
      {"no literal-next in this mode", no_literal_next, "\x16\x03", false, true, false},
      {"a pending literal-next lapses when the mode has none", no_literal_next, "\x03", true, true, false},
      {"raw mode", raw, "\x03\x1c\x1a", false, false, false},
      {"nothing written", canonical, "", true, false, true},
  };
  for (const auto& c : cases) {
    bool pending = c.pending_before;
    EXPECT_EQ(input_discards_output(c.keys, c.input, pending), c.discards) << c.name;
    EXPECT_EQ(pending, c.pending_after) << c.name;
  }
}


TEST(PtyExitText, Texts) {
  using os::PtyExit;
  EXPECT_EQ(pty_exit_text({PtyExit::Kind::Code, 0, ""}), "Success");
  EXPECT_EQ(pty_exit_text({PtyExit::Kind::Code, 3, ""}), "Exited with code 3");
  EXPECT_EQ(pty_exit_text({PtyExit::Kind::Code, 4294967295u, ""}), "Exited with code 4294967295");
  EXPECT_EQ(pty_exit_text({PtyExit::Kind::Signal, 15, "SIGTERM"}), "Terminated by signal 15 (SIGTERM)");
  EXPECT_EQ(pty_exit_text({PtyExit::Kind::Signal, 40, ""}), "Terminated by signal 40");
  EXPECT_EQ(pty_exit_text({PtyExit::Kind::Unknown, 0, ""}), "Exited (status unavailable)");
}

}  // namespace
}  // namespace qlm::pty
