/*
 * Answers the tests' platform questions with POSIX calls and Linux's /proc. Counts of descriptors
 * and threads and the state of an arbitrary process are read from /proc, while questions about
 * this process's own children go through waitid, which tells an unreaped child from a collected
 * one. The test shell's methods build lines in sh syntax, and the loopback client owns one
 * descriptor from a successful connect until it is reset or destroyed.
 */
#include "support/test_platform.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qlm::test {

void set_env(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }
// A variable set to an empty value gives an empty string, not nullopt, so EnvGuard puts it back as
// empty instead of removing it.
std::optional<std::string> get_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::string helper_program(const std::string& name) { return QLM_BINARY_DIR "/tests/native/" + name; }

void use_binary_standard_streams() {}

std::string file_not_found_text() { return std::system_category().message(ENOENT) + " (os error 2)"; }

std::string address_in_use_text() { return std::system_category().message(EADDRINUSE) + " (os error 98)"; }

std::string missing_program() { return "/nonexistent/qlm-shell"; }
std::string file_not_found_description() { return std::system_category().message(ENOENT); }

bool under_wine() { return false; }

uint32_t own_process_id() { return static_cast<uint32_t>(::getpid()); }

// With descriptors 0, 1 and 2 open, the listing also shows the one opendir holds: four entries,
// answer 3. A folder that cannot be opened gives -1.
long open_handle_count() {
  long count = 0;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(folder);
  return count - 1;  // the folder's own stream
}

long thread_count() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stol(line.substr(8));
  }
  return -1;
}

bool process_ended(uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may itself hold blanks or a ')', so the state
  // letter is found from the last one: "7 (a) b) Z 1" gives 'Z'. An unreadable file leaves the
  // text empty, which counts as ended.
  const auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return true;
  const char state = stat[close + 2];
  return state == 'Z' || state == 'X';
}

bool child_held(uint32_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child uncollected, so asking changes nothing. With WNOHANG a child still
  // running also returns 0 but leaves si_pid at 0, hence the comparison.
  return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == static_cast<pid_t>(pid);
}

bool child_reaped(uint32_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

std::string TestShell::print(const std::string& text) const {
  // echo 'ab''cd' shows the quotes where it is typed; only the output has "abcd".
  const size_t half = text.size() / 2;
  // "READY_42" is typed as echo 'READ''Y_42'. The text needs at least two characters and no single
  // quote.
  return "echo '" + text.substr(0, half) + "''" + text.substr(half) + "'";
}

std::string TestShell::run(const std::string& program, const std::string& arguments) const {
  return "'" + program + "' " + arguments;
}

std::string TestShell::start_in_background(const std::string& program, const std::string& arguments) const {
  return run(program, arguments) + " &";
}

const TestShell& test_shell() {
  // The values follow the order of TestShell's fields. pwd -P resolves links, as TempFolder does
  // for its path, so the two can be compared.
  static const TestShell shell{"SHELL", "/bin/sh", "\n", "PS1='qlm> '", "echo \"CWD[$(pwd -P)]\"", "HOME"};
  return shell;
}

namespace {

class PosixClient final : public LoopbackClient {
 public:
  explicit PosixClient(int fd) : fd_(fd) {}
  ~PosixClient() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and end the test
  // program.
  void send(const std::string& bytes) override { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void shut_down_sending() override { ::shutdown(fd_, SHUT_WR); }
  std::string read_to_end() override {
    std::string reply;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
    return reply;
  }
  void reset() override {
    // Lingering switched on with a time of zero makes close drop the connection with a reset.
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<LoopbackClient> LoopbackClient::connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Only a guard against a hang when something is broken; no result depends on it.
  const timeval patience{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // close may overwrite errno, so the reason connect failed is kept for the caller.
    const int error_number = errno;
    ::close(fd);
    errno = error_number;
    return nullptr;
  }
  return std::make_unique<PosixClient>(fd);
}

}  // namespace qlm::test
