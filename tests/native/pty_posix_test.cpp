// Terminal sessions on real shells and real POSIX pseudo-terminals: what only POSIX can show
// (signals, zombies, descriptors, terminal modes, /proc). The cases every platform shares are
// in pty_test.cpp.
//
// Every test sets SHELL to /bin/sh (the shell-lookup tests excepted) and gives the shell a
// known prompt. Expected output is awaited by polling read_pty against a deadline; nothing
// sleeps in place of an assertion.

#include "commands/pty/pty_commands.h"
#include "commands/pty/pty_map.h"
#include "os/pty.h"
#include "support/pty_session_test.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlm::pty {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::eventually;
using test::PtyRead;

const std::string kEuro = "\xE2\x82\xAC";
const std::string kReplacement = "\xEF\xBF\xBD";

long status_field(const std::string& key) {  // a number from /proc/self/status
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

std::string link_target(const std::string& path) {
  std::error_code ec;
  const auto target = fs::read_symlink(path, ec);
  return ec ? std::string() : target.string();
}

char process_state(pid_t pid) {  // 0 when the process is gone
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  return stat[close + 2];
}

// True when this process has no child processes at all (and so no zombie child). Reaps nothing.
bool no_children() {
  siginfo_t info{};
  const int r = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT);
  return r == -1 && errno == ECHILD;
}

// SIGKILLs every process of session `sid` (a test's emergency exit).
void kill_session_processes(pid_t sid) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    if (fields >> state >> ppid >> pgrp >> session && session == sid) kill(std::stoi(name), SIGKILL);
  }
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Threads of the process before any session existed (sanitizer runtimes may add their own).
const long kBaseThreads = test::thread_count();

class PtyTest : public test::PtySessionTest {
 protected:
  void SetUp() override {
    test::PtySessionTest::SetUp();
    // Reader threads of earlier tests' sessions end on their own, shortly after kill_pty; let
    // them go so this test's thread and descriptor counts start from a quiet process.
    eventually([] { return test::thread_count() <= kBaseThreads; }, 10s);
  }

  // Waits until nobody reading has let the session's buffer fill to its high-water mark.
  bool fills_to_mark(uint32_t id) {
    PtyOutput* output = map_.sessions.at(id).output.buffer();
    return eventually([&] {
      std::lock_guard lock(output->mutex);
      return pty_output_full(*output);
    });
  }

  uint64_t discards(uint32_t id) {
    PtyOutput* output = map_.sessions.at(id).output.buffer();
    std::lock_guard lock(output->mutex);
    return output->discards;
  }
};

// ---- ids and unknown ids ----

// The first session a process opens is numbered 1: asked of a fresh copy of this program, as
// the other tests here open sessions of their own.
TEST(PtyIds, FirstSessionOfAProcessIsNumberedOne) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the program: no session yet
  EXPECT_EXIT(
      {
        setenv("SHELL", "/bin/sh", 1);
        PtyMap map;
        const CommandResult r = spawn_pty(map, 80, 24);
        const bool numbered_one = r.is_ok() && r.value().get<uint32_t>() == 1;
        if (r.is_ok()) kill_pty(map, r.value().get<uint32_t>());
        std::_Exit(numbered_one ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// ---- reading and writing ----

TEST_F(PtyTest, ShellKilledBySignalGetsSignalText) {
  const uint32_t id = spawn();
  ready(id);
  write(id, "kill -KILL $$\n");
  const PtyRead ended = read_until_ended(id);
  EXPECT_EQ(ended.status, "Terminated by signal 9 (SIGKILL)");
}

TEST_F(PtyTest, KillAfterExitOnlyCollectsTheShell) {
  const uint32_t id = spawn();
  const pid_t pid = shell_pid(id);
  write(id, "exit 5\n");
  // The shell ends unnoticed (no read_pty): it is our zombie until kill_pty collects it.
  ASSERT_TRUE(eventually([&] { return process_state(pid) == 'Z'; }));
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_EQ(process_state(pid), 0);
  EXPECT_TRUE(map_.sessions.empty());
  EXPECT_TRUE(no_children());
}

TEST_F(PtyTest, EnvironmentNamesTheWidget) {
  const uint32_t id = spawn();
  write(id, "echo \"T=$TERM C=$COLORTERM\"\n");
  read_until(id, "T=xterm-256color C=truecolor\r\n");
}

TEST_F(PtyTest, SizeAtSpawnAndResize) {
  const uint32_t id = spawn(120, 30);
  write(id, "echo \"S=$(stty size)=Z\"\n");
  read_until(id, "S=30 120=Z\r\n");
  ASSERT_TRUE(resize_pty(map_, id, 100, 40).is_ok());
  write(id, "echo \"S=$(stty size)=Z\"\n");
  read_until(id, "S=40 100=Z\r\n");
}

// ---- UTF-8 across reads ----


TEST_F(PtyTest, MultibyteCharactersSplitAcrossReadBoundariesArriveIntact) {
  const uint32_t id = spawn();
  const size_t from = ready(id);
  // 4095 ASCII bytes then a 3-byte character, twice; then 100000 euro signs in one line
  // (4096 is not a multiple of 3, so full reads cut characters again and again). The command
  // line names the character only by octal escapes, so its echo holds none.
  write(id,
        "e=$(printf '\\342\\202\\254'); printf \"%4095s$e%4095s$e\" '' ''; "
        "yes \"$e\" | head -n 100000 | tr -d '\\n'; echo; echo DONE_$((6*7))\n");
  const size_t end = read_until(id, "DONE_42\r\n", from);
  const std::string text = seen_[id].substr(from, end - from);
  size_t euros = 0;
  for (size_t at = text.find(kEuro); at != std::string::npos; at = text.find(kEuro, at + kEuro.size())) ++euros;
  EXPECT_EQ(euros, 100002u);
  EXPECT_EQ(seen_[id].find(kReplacement), std::string::npos);
  EXPECT_NE(text.find(std::string(4095, ' ') + kEuro + std::string(4095, ' ') + kEuro), std::string::npos);
}

// ---- bounded buffer, backpressure ----

TEST_F(PtyTest, UnreadFloodKeepsMemoryBoundedAndLosesNothing) {
  const uint32_t id = spawn();
  const size_t from = ready(id);
  const long rss_before = status_field("VmRSS");
  // Nobody reads while `yes` floods: first until the buffer reaches its mark, then for a few
  // seconds more, in which an unbounded buffer would have grown by far more.
  write(id, "yes\n");
  ASSERT_TRUE(fills_to_mark(id));
  std::this_thread::sleep_for(3s);
  const long rss_after = status_field("VmRSS");
  EXPECT_LT(rss_after - rss_before, 48 * 1024) << "kB before " << rss_before << ", after " << rss_after;
  const PtyRead flood = test::read_pty_once(map_, id);
  ASSERT_TRUE(flood.ok);
  // yes prints short lines: the line mark holds it back long before the byte mark.
  const auto lines = static_cast<std::size_t>(std::count(flood.output.begin(), flood.output.end(), '\n'));
  EXPECT_GE(lines, kPtyOutputHighWaterLines);
  EXPECT_LE(lines, kPtyOutputHighWaterLines + 4 * kPtyReadBlock);
  EXPECT_LT(flood.output.size(), kPtyOutputHighWater);
  EXPECT_TRUE(flood.running);

  // Reading resumes: the flood keeps coming until interrupted, and the session carries on.
  write(id, "\x03");
  write(id, "echo AFTER_$((1+1))\n");
  const size_t after = read_until(id, "AFTER_2\r\n", from);
  read_until(id, "qlm> ", after);
}

TEST_F(PtyTest, CountedSequenceSurvivesBackpressureWithoutLoss) {
  const uint32_t id = spawn();
  const size_t from = ready(id);
  constexpr long kCount = 1000000;  // about 7.9 MB through the terminal: well over the bound
  const long rss_before = status_field("VmRSS");
  write(id, "seq 1 " + std::to_string(kCount) + "; echo END_$((6*7))\n");
  std::this_thread::sleep_for(2s);  // nobody reads: seq must block, not fill memory
  EXPECT_LT(status_field("VmRSS") - rss_before, 48 * 1024);
  const PtyRead held = test::read_pty_once(map_, id);
  ASSERT_TRUE(held.ok);
  EXPECT_LE(held.output.size(), kPtyOutputHighWater + 4 * kPtyReadBlock);
  seen_[id] += held.output;
  EXPECT_EQ(seen_[id].find("END_42\r\n", from), std::string::npos) << "seq was not held back";

  const size_t end = read_until(id, "END_42\r\n", from);
  std::istringstream lines(seen_[id].substr(from, end - from));
  std::string line;
  long expected = 1;
  bool in_order = true;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stol(line) != expected) {
      in_order = false;
      ADD_FAILURE() << "expected " << expected << ", got " << line;
      break;
    }
    ++expected;
  }
  EXPECT_TRUE(in_order);
  EXPECT_EQ(expected - 1, kCount);
}

TEST_F(PtyTest, LargePasteIntoAProgramThatEchoesDoesNotDeadlock) {
  const uint32_t id = spawn();
  const size_t from = ready(id);
  const pid_t shell = shell_pid(id);
  // tr's copy is told apart from the terminal's echo by its case, so only the copy is checked:
  // while output is backed up the kernel drops echo it has no room for, and the two interleave.
  write(id, "tr a-z A-Z\n");
  const size_t started = read_until(id, "tr a-z A-Z\r\n", from);
  // 3 MB of input that tr (and the terminal's echo) turn into over 6 MB of output, written
  // in one write_pty with nobody reading: tr must get its output out to read more input.
  constexpr int kLines = 30000;
  std::string paste;
  for (int i = 0; i < kLines; ++i) paste += std::string(99, 'p') + "\n";
  paste += "last_pasted_line\n";
  auto writing = std::async(std::launch::async, [&] { return write_pty(map_, id, paste); });
  if (writing.wait_for(60s) != std::future_status::ready) {
    kill_session_processes(shell);  // unblock the write so the test can end
    FAIL() << "write_pty stayed blocked";
  }
  const CommandResult written = writing.get();
  EXPECT_TRUE(written.is_ok()) << written.error_text();
  write(id, "\x04");
  const size_t prompt = read_until(id, "qlm> ", started);
  std::string copy;
  for (size_t at = started; at < prompt; ++at) {
    const char c = seen_[id][at];
    if (c >= 'A' && c <= 'Z') copy += c;
  }
  EXPECT_TRUE(copy == std::string(99 * kLines, 'P') + "LASTPASTEDLINE")
      << "tr's copy holds " << copy.size() << " letters, not every pasted line in order";
  write(id, "echo PASTED_$((2*3))\n");
  read_until(id, "PASTED_6\r\n", prompt);
}

// A paste much larger than the terminal's input queue, into a program that reads nothing for a
// while: write_pty answers at once, the writer thread feeds the terminal as it makes room, and
// keys typed after the paste arrive after it.
TEST_F(PtyTest, PasteIntoAProgramNotReadingIsQueuedAndKeysFollowIt) {
  const uint32_t id = spawn();
  const size_t from = ready(id);
  const std::string file = (fs::temp_directory_path() / ("qlm-paste-" + std::to_string(::getpid()))).string();
  const std::string go = file + ".go";
  // The program reads nothing until the test has typed everything and lets it go.
  write(id, "stty -echo; echo GO_$((1+1)); until [ -e '" + go + "' ]; do sleep 0.05; done; cat > '" + file +
                "'; stty echo; echo CAT_$((2+3))\n");
  const size_t going = read_until(id, "GO_2\r\n", from);
  std::string paste;
  for (int i = 0; i < 10000; ++i) paste += std::to_string(100000 + i) + std::string(92, 'q') + "\n";
  for (const std::string& input : {paste, std::string("typed after the paste\n"), std::string("\x04")}) {
    auto writing = std::async(std::launch::async, [&] { return write_pty(map_, id, input); });
    if (writing.wait_for(60s) != std::future_status::ready) {
      kill_session_processes(shell_pid(id));
      FAIL() << "write_pty waited for the program to read";
    }
    EXPECT_TRUE(writing.get().is_ok());
  }
  std::ofstream(go).put('\n');
  read_until(id, "CAT_5\r\n", going);
  fs::remove(go);
  std::ifstream in(file, std::ios::binary);
  const std::string arrived((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(file);
  EXPECT_EQ(arrived.size(), paste.size() + 22);
  EXPECT_TRUE(arrived == paste + "typed after the paste\n") << "the paste and the keys after it arrived changed or out of order";
}

TEST_F(PtyTest, KillWakesAReaderWaitingForSpace) {
  const long threads_before = test::thread_count();
  const uint32_t id = spawn();
  ready(id);
  write(id, "yes\n");
  ASSERT_TRUE(fills_to_mark(id));
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_TRUE(eventually([&] { return test::thread_count() == threads_before; }));
  EXPECT_TRUE(no_children());
}

// ---- interrupt keys ----

TEST_F(PtyTest, InterruptDuringAFloodDiscardsHeldOutputUnlessTheTerminalKeepsIt) {
  const struct {
    const char* setting;
    bool discards;
  } cases[] = {{"", true}, {"stty noflsh; ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    const uint32_t id = spawn();
    ready(id);
    write(id, std::string(c.setting) + "yes\n");
    ASSERT_TRUE(fills_to_mark(id));
    const size_t from = seen_[id].size();
    const uint64_t discards_before = discards(id);
    write(id, "\x03");
    // The next read tells the page whether what it read before may be dropped.
    const test::PtyRead after = test::read_pty_once(map_, id);
    seen_[id] += after.output;
    EXPECT_EQ(after.discards > discards_before, c.discards);
    const size_t prompt = read_until(id, "qlm> ", from);
    // What still arrives once the held output is discarded is what yes wrote before the
    // signal reached it: a few blocks, not a high-water mark's worth.
    const auto lines = static_cast<std::size_t>(std::count(seen_[id].begin() + static_cast<std::ptrdiff_t>(from),
                                                           seen_[id].begin() + static_cast<std::ptrdiff_t>(prompt), '\n'));
    if (c.discards) {
      EXPECT_LT(lines, kPtyOutputHighWaterLines / 2);
    } else {
      EXPECT_GE(lines, kPtyOutputHighWaterLines);
    }
    write(id, "echo AFTER_$((1+1))\n");
    read_until(id, "AFTER_2\r\n", prompt);
    EXPECT_TRUE(kill_pty(map_, id).is_ok());
  }
}

// ---- ending sessions ----

TEST_F(PtyTest, ShellIgnoringHangupIsKilled) {
  const uint32_t id = spawn();
  ready(id);
  write(id, "trap '' HUP; echo TRAPPED_$((1+2))\n");
  read_until(id, "TRAPPED_3\r\n");
  const pid_t shell = shell_pid(id);
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_EQ(process_state(shell), 0);
  EXPECT_TRUE(no_children());
}

TEST_F(PtyTest, ReaderThreadEndsEvenWhileAProcessKeepsTheTerminalOpen) {
  const long threads_before = test::thread_count();
  const long fds_before = test::open_handle_count();
  const uint32_t id = spawn();
  ready(id);
  // A job that ignores the hang-up and keeps the terminal open past kill_pty.
  // It reports its id only once it ignores SIGHUP.
  write(id, "sh -c 'trap \"\" HUP; echo HOLD=$$=DLOH_$((1+1)); exec sleep 1000' &\n");
  const size_t end = read_until(id, "=DLOH_2\r\n");
  const size_t start = seen_[id].rfind("HOLD=", end);
  const pid_t holder = static_cast<pid_t>(std::stol(seen_[id].substr(start + 5)));
  EXPECT_TRUE(kill_pty(map_, id).is_ok());
  EXPECT_TRUE(eventually([&] { return test::thread_count() == threads_before; }))
      << test::thread_count() << " threads, " << threads_before << " before";
  EXPECT_TRUE(eventually([&] { return test::open_handle_count() == fds_before; }));
  EXPECT_FALSE(test::process_ended(holder));
  kill(holder, SIGKILL);
}

TEST_F(PtyTest, AShellHoldsOnlyItsOwnTerminal) {
  const uint32_t first = spawn();
  ready(first);
  const uint32_t second = spawn();
  ready(second);
  const pid_t shell = shell_pid(second);
  const std::string fd_dir = "/proc/" + std::to_string(shell) + "/fd";
  const std::string terminal = link_target(fd_dir + "/0");
  ASSERT_EQ(terminal.rfind("/dev/pts/", 0), 0u) << terminal;
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fd_dir)) {
    const std::string target = link_target(entry.path());
    // Its own terminal, or /dev/tty (which is that same terminal: the controlling one).
    EXPECT_TRUE(target == terminal || target == "/dev/tty") << entry.path() << " -> " << target;
    ++count;
  }
  EXPECT_GE(count, 3);
}

TEST_F(PtyTest, EveryDescriptorOfASessionIsCloseOnExec) {
  ready(spawn());
  ready(spawn());
  int session_fds = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd < 3) continue;  // the test's own standard streams may be a terminal
    const std::string target = link_target(entry.path());
    if (target == "/dev/ptmx" || target.rfind("/dev/pts/", 0) == 0 || target == "anon_inode:[eventfd]" ||
        target == "anon_inode:[pidfd]") {
      ++session_fds;
      const int flags = fcntl(fd, F_GETFD);
      EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << fd << " -> " << target;
    }
  }
  EXPECT_GE(session_fds, 10) << "terminal, reader, writer, wake-up and pidfd of two sessions";
}

// ---- working directory ----

TEST_F(PtyTest, CwdStartsAtHomeAndFollowsCd) {
  test::EnvGuard home_guard("HOME");
  const test::TempFolder home, elsewhere;
  setenv("HOME", home.path().c_str(), 1);
  const uint32_t id = spawn();
  ready(id);
  const CommandResult start = get_pty_cwd(map_, id);
  ASSERT_TRUE(start.is_ok()) << start.error_text();
  EXPECT_EQ(start.value(), home.path());

  write(id, "cd '" + elsewhere.path() + "' && echo MOVED_$((2+2))\n");
  read_until(id, "MOVED_4\r\n");
  const CommandResult moved = get_pty_cwd(map_, id);
  ASSERT_TRUE(moved.is_ok()) << moved.error_text();
  EXPECT_EQ(moved.value(), elsewhere.path());
}

TEST_F(PtyTest, CwdIsTheHostsWhenHomeIsNoDirectory) {
  test::EnvGuard home_guard("HOME");
  setenv("HOME", "/nonexistent/qlm-home", 1);
  const uint32_t id = spawn();
  ready(id);
  const CommandResult cwd = get_pty_cwd(map_, id);
  ASSERT_TRUE(cwd.is_ok()) << cwd.error_text();
  EXPECT_EQ(cwd.value(), fs::current_path().string());
}

TEST_F(PtyTest, DeletedCwdIsAClearError) {
  auto gone = std::make_unique<test::TempFolder>();
  const std::string path = gone->path();
  const uint32_t id = spawn();
  ready(id);
  write(id, "cd '" + path + "' && echo IN_$((3+3))\n");
  read_until(id, "IN_6\r\n");
  gone.reset();
  const CommandResult cwd = get_pty_cwd(map_, id);
  ASSERT_FALSE(cwd.is_ok());
  EXPECT_NE(cwd.error_text().find("was deleted: " + path), std::string::npos) << cwd.error_text();
}

// ---- shell lookup ----

std::string login_shell() {
  const passwd* entry = getpwuid(getuid());
  if (entry != nullptr && entry->pw_shell != nullptr && std::string(entry->pw_shell).find_first_not_of(" \t") != std::string::npos) {
    return entry->pw_shell;
  }
  return "/bin/sh";
}

TEST_F(PtyTest, ShellLookupOrder) {
  test::EnvGuard guard("SHELL");
  setenv("SHELL", "/bin/sh", 1);
  EXPECT_EQ(os::pty_default_shell(), "/bin/sh");
  setenv("SHELL", " /bin/sh", 1);  // not blank: used unchanged
  EXPECT_EQ(os::pty_default_shell(), " /bin/sh");
  setenv("SHELL", " \t ", 1);  // blank: the account's login shell
  EXPECT_EQ(os::pty_default_shell(), login_shell());
  unsetenv("SHELL");
  EXPECT_EQ(os::pty_default_shell(), login_shell());
}

TEST_F(PtyTest, BlankShellStartsTheLoginShell) {
  test::EnvGuard guard("SHELL");
  setenv("SHELL", "  ", 1);
  const uint32_t id = spawn();
  // Read the pid from the registry: the account's real shell may take long to start (profile
  // scripts), and which program runs is all this test is about.
  pid_t pid;
  {
    std::lock_guard lock(map_.mutex);
    pid = static_cast<pid_t>(*map_.sessions.at(id).child->pid());
  }
  EXPECT_EQ(fs::canonical("/proc/" + std::to_string(pid) + "/exe"), fs::canonical(login_shell()));
}

TEST_F(PtyTest, MissingShellLeavesNoDescriptorOrChild) {
  test::EnvGuard guard("SHELL");
  setenv("SHELL", "/nonexistent/qlm-shell", 1);
  const uint32_t next = NEXT_PTY_ID.load();
  const long fds_before = test::open_handle_count();
  const CommandResult r = spawn_pty(map_, 80, 24);
  ASSERT_FALSE(r.is_ok());
  EXPECT_EQ(r.error_text(), "Failed to spawn shell `/nonexistent/qlm-shell`: " + errno_text(ENOENT));
  EXPECT_EQ(NEXT_PTY_ID.load(), next);
  EXPECT_EQ(test::open_handle_count(), fds_before);
  EXPECT_TRUE(no_children());
}


}  // namespace
}  // namespace qlm::pty
