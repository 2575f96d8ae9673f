// The process commands where POSIX alone can tell: signals, reaping, the shell, permissions and
// descriptors. The cases every platform shares are in process_test.cpp.

#include "commands/process/process_commands.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qlm::process::ProcessMap;
using qlm::test::eventually;

const std::string kEmit = QLM_BINARY_DIR "/tests/native/proc_emit";

class ProcessCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing helper shows up
    // as this one message and not as a string of odd failures.
    ASSERT_EQ(::access(kEmit.c_str(), X_OK), 0) << "helper program not built: " << kEmit;
  }
};

// WNOWAIT makes this a pure look: a zombie stays a zombie, so asking cannot do the reaping it
// checks for. With WNOHANG a child still running returns 0 at once, as a zombie does; only an id
// that is no longer a child to wait for fails with ECHILD.
bool is_reaped(uint32_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// ---- run_command ----

TEST_F(ProcessCommands, RunCommandOfAProgramKilledBySignalAnswersItsStandardError) {
  // The shell signals itself, so it ends without an exit code. What it wrote to standard error
  // before that must still be the answer.
  const qlm::CommandResult result = qlm::process::run_command("sh", {"-c", "echo gone >&2; kill -9 $$"});
  ASSERT_FALSE(result.is_ok());
  EXPECT_EQ(result.error_text(), "gone\n");
  // A directory cannot be executed (EACCES, 13), so no program ever writes to standard error and
  // the text comes from the failed start.
  const qlm::CommandResult directory = qlm::process::run_command("/tmp", {});
  EXPECT_EQ(directory.error_text(), "Failed to run /tmp: Permission denied (os error 13)");
}

TEST_F(ProcessCommands, RunCommandReapsItsProgram) {
  // The answer comes after the program was waited for: no zombie is left behind.
  const qlm::CommandResult result = qlm::process::run_command("sh", {"-c", "echo $$"});
  ASSERT_TRUE(result.is_ok());
  // The shell prints its own id and a line feed, where stoul stops. That shell is the direct
  // child, so its id is the one that must have been waited for.
  const auto pid = static_cast<uint32_t>(std::stoul(result.value().get<std::string>()));
  EXPECT_TRUE(is_reaped(pid));
}

// ---- spawn_process ----

TEST_F(ProcessCommands, SpawnedProgramInheritsStreamsEnvironmentAndDirectory) {
  const std::filesystem::path capture =
      std::filesystem::temp_directory_path() / ("qlm_proc_inherit_" + std::to_string(::getpid()));
  ::setenv("QLM_PROC_TEST_MARK", "marked", 1);
  ProcessMap map;
  // Standard output is pointed at a file only around the start; the program keeps what it got.
  const int saved_stdout = ::dup(STDOUT_FILENO);
  // O_CLOEXEC keeps this descriptor out of the child, while the copy dup2 puts on descriptor 1
  // does not carry the flag and is inherited.
  const int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  // Text still buffered for the real standard output would otherwise be flushed into the capture
  // file.
  std::fflush(stdout);
  ::dup2(file, STDOUT_FILENO);
  const qlm::CommandResult spawned = qlm::process::spawn_process(map, "sh", {"-c", "echo \"$QLM_PROC_TEST_MARK\"; pwd"});
  ::dup2(saved_stdout, STDOUT_FILENO);
  ::close(saved_stdout);
  ::close(file);
  ::unsetenv("QLM_PROC_TEST_MARK");
  // Checked only after standard output is back in place, so a failure message reaches the console
  // and not the capture file.
  ASSERT_TRUE(spawned.is_ok()) << spawned.error_text();
  const auto pid = spawned.value().get<uint32_t>();

  // The file is read only once the program has ended; before that it could hold just the first
  // line.
  ASSERT_TRUE(eventually([&] { return !qlm::process::is_process_running(map, pid).value().get<bool>(); }));
  EXPECT_EQ(read_file(capture), "marked\n" + std::filesystem::current_path().string() + "\n");
  EXPECT_TRUE(qlm::process::kill_process(map, pid).is_ok());
  std::filesystem::remove(capture);
}

TEST_F(ProcessCommands, SpawnFailuresOfPathsAndPermissions) {
  const std::filesystem::path not_executable =
      std::filesystem::temp_directory_path() / ("qlm_proc_plain_" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the content is written before the
  // permissions change. With no execute bit set at all, even root is refused.
  std::ofstream(not_executable) << "#!/bin/sh\n";
  std::filesystem::permissions(not_executable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"/nonexistent/dir/prog", {"x"}, "Failed to spawn /nonexistent/dir/prog: No such file or directory (os error 2)"},
      {"/tmp", {}, "Failed to spawn /tmp: Permission denied (os error 13)"},
      {not_executable.string(), {}, "Failed to spawn " + not_executable.string() + ": Permission denied (os error 13)"},
  };
  ProcessMap map;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const qlm::CommandResult result = qlm::process::spawn_process(map, c.program, c.args);
    ASSERT_FALSE(result.is_ok());
    EXPECT_EQ(result.error_text(), c.error);
    // The map is shared by all cases, so an entry left by one failed start would also show in the
    // next.
    EXPECT_TRUE(map.children.empty());
  }
  std::filesystem::remove(not_executable);
}

}  // namespace
