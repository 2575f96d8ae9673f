// POSIX (Linux) pseudo-terminal: starting the shell on the terminal side, with fork + execve.
// Everything the child needs (argv, envp, the resolved program path, the directory) is prepared
// before fork; between fork and execve the child makes only async-signal-safe calls. The child
// marks every inherited descriptor above 2 close-on-exec (close_range) before execve, so a shell
// never holds any other session's terminal (or any other descriptor of the host) open.

#include "common/os_error.h"
#include "os/posix/pty_posix.h"
#include "os/shell_choice.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qlm::os {

using posix::UniqueFd;

namespace {

#ifndef SYS_close_range
#define SYS_close_range 436
#endif
#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

// What the child reports through the status pipe when it cannot start the shell.
struct PtyExecFailure {
  int err;
};

// The program path for execve: `shell` itself when it names a directory, else the first
// executable regular file called `shell` along PATH.
Outcome<std::string> pty_resolve_program(const std::string& shell) {
  if (shell.find('/') != std::string::npos) return Outcome<std::string>::ok(shell);
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  int err = ENOENT;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + shell;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return Outcome<std::string>::ok(candidate);
      err = EACCES;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return Outcome<std::string>::error(os_error_text(err));
}

class PosixSlave final : public PtySlave {
 public:
  explicit PosixSlave(UniqueFd fd) : fd_(std::move(fd)) {}

  Outcome<std::unique_ptr<PtyChild>> spawn_shell(const std::string& shell) override {
    using Out = Outcome<std::unique_ptr<PtyChild>>;

    // Everything the child needs, prepared before fork.
    auto program = pty_resolve_program(shell);
    if (!program) return Out::error(program.error_text());

    std::vector<std::string> env_strings;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      const std::string_view entry(*e);
      if (entry.starts_with("TERM=") || entry.starts_with("COLORTERM=")) continue;
      env_strings.emplace_back(entry);
    }
    env_strings.emplace_back("TERM=xterm-256color");
    env_strings.emplace_back("COLORTERM=truecolor");
    std::vector<char*> envp;
    envp.reserve(env_strings.size() + 1);
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string argv0 = shell;
    char* argv[] = {argv0.data(), nullptr};

    std::string directory;  // "" keeps the host's current directory
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
      struct stat st {};
      if (::stat(home, &st) == 0 && S_ISDIR(st.st_mode)) directory = home;
    }
    const char* dir = directory.empty() ? nullptr : directory.c_str();
    const char* path = program.value().c_str();

    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigset_t no_signals;
    sigemptyset(&no_signals);

    int status_pipe[2];
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) return Out::error(os_error_text(errno));
    UniqueFd status_read(status_pipe[0]);
    UniqueFd status_write(status_pipe[1]);
    if (status_write.get() < 3) {  // a host without standard streams: keep it clear of 0-2
      auto lifted = pty_dup(status_write.get());
      if (!lifted) return Out::error(lifted.error_text());
      status_write = std::move(lifted.value());
    }
    const int slave = fd_.get();
    const int report = status_write.get();

    const pid_t pid = ::fork();
    if (pid < 0) return Out::error(os_error_text(errno));
    if (pid == 0) {
      // Child: async-signal-safe calls only.
      auto fail = [report](int err) {
        const PtyExecFailure failure{err};
        [[maybe_unused]] const ssize_t n = ::write(report, &failure, sizeof failure);
        ::_exit(127);
      };
      for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);
      ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
      if (::setsid() < 0) fail(errno);
      if (::ioctl(slave, TIOCSCTTY, 0) < 0) fail(errno);
      for (int target = 0; target < 3; ++target) {
        if (::dup2(slave, target) < 0) fail(errno);
      }
      if (slave < 3) {  // dup2 onto itself keeps close-on-exec: clear it
        ::fcntl(slave, F_SETFD, 0);
      }
      if (dir != nullptr) ::chdir(dir);  // checked before fork; on a late failure stay put
      ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
      ::execve(path, argv, envp.data());
      fail(errno);
    }

    // Parent.
    status_write.reset();
    PtyExecFailure failure{};
    ssize_t n;
    do {
      n = ::read(status_read.get(), &failure, sizeof failure);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {  // the child could not start the shell and exits: collect it
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return Out::error(os_error_text(failure.err));
    }
    // Ours until we collect it: the pid cannot be recycled.
    return Out::ok(make_pty_child(ChildHandle(pid, open_pidfd(pid))));
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<PtySlave> make_pty_slave(UniqueFd fd) { return std::make_unique<PosixSlave>(std::move(fd)); }

std::string pty_default_shell() {
  std::optional<std::string> shell_variable;
  if (const char* shell = std::getenv("SHELL")) shell_variable = shell;
  return posix_shell_choice(shell_variable, []() -> std::optional<std::string> {
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_shell == nullptr) {
      return std::nullopt;
    }
    return std::string(found->pw_shell);
  });
}

}  // namespace qlm::os
