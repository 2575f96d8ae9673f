// POSIX (Linux) pseudo-terminal: the shell started on it, held through the one child handle
// (child_handle.h), and the questions asked about it: how it ended, its working directory.
// Ending it hangs up its whole terminal session, as a closing terminal would.

#include "common/os_error.h"
#include "os/posix/pty_posix.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qlm::os {

using posix::UniqueFd;

namespace {

// How long a hung-up shell gets to go before it is killed.
constexpr auto kHangupGrace = std::chrono::milliseconds(300);

std::string pty_signal_name(int sig) {
  switch (sig) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGILL: return "SIGILL";
    case SIGTRAP: return "SIGTRAP";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGKILL: return "SIGKILL";
    case SIGUSR1: return "SIGUSR1";
    case SIGSEGV: return "SIGSEGV";
    case SIGUSR2: return "SIGUSR2";
    case SIGPIPE: return "SIGPIPE";
    case SIGALRM: return "SIGALRM";
    case SIGTERM: return "SIGTERM";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGSYS: return "SIGSYS";
    default: return "";
  }
}

// The session id of process `pid` (field 6 of /proc/<pid>/stat), or -1.
pid_t pty_session_of(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return -1;
  char buf[1024];
  const ssize_t n = ::read(fd.get(), buf, sizeof buf - 1);
  if (n <= 0) return -1;
  buf[n] = '\0';
  const char* p = std::strrchr(buf, ')');  // the command name may contain anything but ends at the last ')'
  if (p == nullptr) return -1;
  char state = 0;
  long ppid = 0, pgrp = 0, session = 0;
  if (std::sscanf(p + 1, " %c %ld %ld %ld", &state, &ppid, &pgrp, &session) != 4) return -1;
  return static_cast<pid_t>(session);
}

// Sends `sig` to every process of session `sid` (the shell's jobs in other process groups
// included). Each candidate is pinned with a pidfd and checked again, so a recycled process id
// is never signalled. The session id itself cannot be reused while any member lives.
void pty_signal_session(pid_t sid, int sig) {
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0) continue;
    if (pty_session_of(static_cast<pid_t>(pid)) != sid) continue;
    const UniqueFd pidfd = open_pidfd(static_cast<pid_t>(pid));
    if (pidfd) {
      if (pty_session_of(static_cast<pid_t>(pid)) == sid) signal_pidfd(pidfd, sig);
    } else if (errno == ENOSYS) {
      ::kill(static_cast<pid_t>(pid), sig);
    }
  }
  ::closedir(dir);
}

class PosixChild final : public PtyChild {
 public:
  explicit PosixChild(ChildHandle child) : child_(std::move(child)), pid_(child_.pid()) {}

  ~PosixChild() override {
    if (!reaped_) terminate();
  }

  Outcome<PtyStatus> try_wait() override {
    if (reaped_) return Outcome<PtyStatus>::ok(ended());
    const std::string error = collect(/*block=*/false);
    if (!error.empty()) return Outcome<PtyStatus>::error(error);
    if (!reaped_) return Outcome<PtyStatus>::ok(PtyStatus{});
    return Outcome<PtyStatus>::ok(ended());
  }

  Outcome<void> terminate() override {
    if (reaped_) return Outcome<void>::ok();
    std::string error;
    // Hang up, as a closing terminal would: the shell leads its session and its process group
    // (setsid), so -pid_ names that group; SIGCONT lets stopped members act on the SIGHUP.
    // Members of the session in other process groups (the shell's jobs) get the same.
    if (::kill(-pid_, SIGHUP) != 0 && errno != ESRCH) error = os_error_text(errno);
    ::kill(-pid_, SIGCONT);
    pty_signal_session(pid_, SIGHUP);
    pty_signal_session(pid_, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + kHangupGrace;
    for (;;) {
      const std::string e = collect(/*block=*/false);
      if (!e.empty() && error.empty()) error = e;
      if (reaped_ || !e.empty()) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (child_.pidfd()) {
        pollfd p{child_.pidfd().get(), POLLIN, 0};  // readable once the child has exited
        ::poll(&p, 1, static_cast<int>(left.count()));
      } else {
        ::usleep(5000);
      }
    }
    if (!reaped_) {
      // Still there: force it, and everything left in its process group.
      if (::kill(-pid_, SIGKILL) != 0 && ::kill(pid_, SIGKILL) != 0 && error.empty()) {
        error = os_error_text(errno);
      }
      const std::string e = collect(/*block=*/true);
      if (!e.empty() && error.empty()) error = e;
    }
    if (!error.empty()) return Outcome<void>::error(error);
    return Outcome<void>::ok();
  }

  std::optional<uint32_t> pid() const override {
    if (reaped_) return std::nullopt;
    return static_cast<uint32_t>(pid_);
  }

 private:
  PtyStatus ended() const {
    PtyStatus s;
    s.running = false;
    s.exit = exit_;
    return s;
  }

  // Collects the child if it has ended (or, with `block`, once it ends). "" or an error text.
  std::string collect(bool block) {
    siginfo_t info{};
    if (const int error = child_.wait(info, WEXITED | (block ? 0 : WNOHANG)); error != 0) {
      if (error == ECHILD) {  // collected elsewhere (SIGCHLD ignored, or a stray waitpid(-1))
        reaped_ = true;
        exit_ = PtyExit{};
        return "";
      }
      return os_error_text(error);
    }
    if (info.si_pid == 0) return "";  // still running
    reaped_ = true;
    if (info.si_code == CLD_EXITED) {
      exit_.kind = PtyExit::Kind::Code;
      exit_.value = static_cast<uint32_t>(info.si_status);
    } else {
      exit_.kind = PtyExit::Kind::Signal;
      exit_.value = static_cast<uint32_t>(info.si_status);
      exit_.signal_name = pty_signal_name(info.si_status);
    }
    return "";
  }

  ChildHandle child_;
  pid_t pid_;
  bool reaped_ = false;
  PtyExit exit_;
};

}  // namespace

std::unique_ptr<PtyChild> make_pty_child(ChildHandle child) { return std::make_unique<PosixChild>(std::move(child)); }

Outcome<std::string> pty_process_cwd(uint32_t pid) {
  using Out = Outcome<std::string>;
  const std::string link = "/proc/" + std::to_string(pid) + "/cwd";
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) {
      return Out::error("Cannot read the working directory of process " + std::to_string(pid) + ": " +
                       os_error_text(errno));
    }
    if (static_cast<std::size_t>(n) < buf.size()) {
      std::string dir(buf.data(), static_cast<std::size_t>(n));
      constexpr std::string_view kDeleted = " (deleted)";
      struct stat st {};
      if (dir.ends_with(kDeleted) && ::stat(dir.c_str(), &st) != 0) {
        dir.resize(dir.size() - kDeleted.size());
        return Out::error("The working directory of process " + std::to_string(pid) + " was deleted: " + dir);
      }
      return Out::ok(std::move(dir));
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace qlm::os
