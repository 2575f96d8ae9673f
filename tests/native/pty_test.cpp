// Terminal sessions on real shells and real pseudo-terminals (POSIX terminals, or Windows
// pseudo-consoles), through the commands: the cases every platform shares. The shell's dialect
// comes from support/test_platform.h; pty_posix_test.cpp holds what only POSIX can show.
//
// Expected output is awaited by polling read_pty against a deadline; nothing sleeps in place of
// an assertion. The marker a command prints never appears in its own typed (echoed) line.

#include "commands/pty/pty_commands.h"
#include "commands/pty/pty_interrupt.h"
#include "commands/pty/pty_map.h"
#include "commands/pty/pty_output.h"
#include "common/utf8.h"
#include "os/pty.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qlm::pty {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeout = 30s;
const std::string kEuro = "\xE2\x82\xAC";
const std::string kReplacement = "\xEF\xBF\xBD";

// Wine's pseudo-console host does not implement resizing (ResizePseudoConsole answers
// E_NOTIMPL), so a session under Wine keeps the size it was opened with.
bool resizing_unsupported() { return test::under_wine(); }

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

struct Read {
  bool ok = false;
  std::string error;
  std::string output;
  bool running = true;
  Json status;
};

Read read_once(PtyMap& map, uint32_t id) {
  const CommandResult r = read_pty(map, id);
  Read read;
  read.ok = r.is_ok();
  if (!read.ok) {
    read.error = r.error_text();
    return read;
  }
  read.output = r.value().at("output").get<std::string>();
  read.running = r.value().at("running").get<bool>();
  read.status = r.value().at("statusMessage");
  return read;
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override { test::set_env(test::test_shell().variable, test::test_shell().program); }

  void TearDown() override {
    for (uint32_t id : spawned_) kill_pty(map_, id);
  }

  uint32_t spawn(uint16_t cols = 80, uint16_t rows = 24) {
    const CommandResult r = spawn_pty(map_, cols, rows);
    EXPECT_TRUE(r.is_ok()) << r.error_text();
    if (!r.is_ok()) return 0;
    const auto id = r.value().get<uint32_t>();
    spawned_.push_back(id);
    return id;
  }

  // Types one command line.
  void type(uint32_t id, const std::string& line) {
    const CommandResult r = write_pty(map_, id, line + test::test_shell().enter);
    ASSERT_TRUE(r.is_ok()) << r.error_text();
  }

  // Reads (accumulating into seen_[id]) until `needle` appears after `from`; answers the
  // position just past it.
  size_t read_until(uint32_t id, const std::string& needle, size_t from = 0) {
    std::string& seen = seen_[id];
    size_t at = std::string::npos;
    const bool found = wait_until([&] {
      const Read r = read_once(map_, id);
      EXPECT_TRUE(r.ok) << r.error;
      seen += r.output;
      at = seen.find(needle, from);
      return at != std::string::npos || !r.ok;
    });
    EXPECT_TRUE(found && at != std::string::npos) << "no '" << needle << "' in: " << seen.substr(from);
    return at == std::string::npos ? seen.size() : at + needle.size();
  }

  // Sets a known prompt and waits until the shell sits at it.
  size_t ready(uint32_t id) {
    type(id, test::test_shell().prompt);
    type(id, test::test_shell().print("READY_42"));
    const size_t after = read_until(id, "READY_42");
    return read_until(id, "qlm>", after);  // a console may draw the trailing blank as a cursor move
  }

  // Reads until the shell is found ended; answers that read.
  Read read_until_ended(uint32_t id) {
    Read last;
    const bool ended = wait_until([&] {
      last = read_once(map_, id);
      EXPECT_TRUE(last.ok) << last.error;
      seen_[id] += last.output;
      return !last.running || !last.ok;
    });
    EXPECT_TRUE(ended);
    return last;
  }

  uint32_t shell_pid(uint32_t id) {
    std::lock_guard lock(map_.mutex);
    return *map_.sessions.at(id).child->pid();
  }

  PtyMap map_;
  std::vector<uint32_t> spawned_;
  std::unordered_map<uint32_t, std::string> seen_;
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
  const Read ended = read_until_ended(id);
  EXPECT_FALSE(ended.running);
  EXPECT_EQ(ended.status, "Exited with code 3");
  for (int i = 0; i < 3; ++i) {
    const Read again = read_once(map_, id);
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
  const Read ended = read_until_ended(id);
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
