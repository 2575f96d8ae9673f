// POSIX (Linux) backend of the pseudo-terminal seam (os/pty.h).
//
// - The terminal pair comes from posix_openpt/grantpt/unlockpt; the slave side is opened with
//   TIOCGPTPEER when the kernel has it, else by name.
// - The shell is started with fork + execve. Everything the child needs (argv, envp, the
//   resolved program path, the directory) is prepared before fork; between fork and execve the
//   child makes only async-signal-safe calls.
// - Every descriptor is opened close-on-exec, and the child additionally marks every inherited
//   descriptor above 2 close-on-exec (close_range) before execve, so a shell never holds any
//   other session's terminal (or any other descriptor of the host) open.
// - The child is watched through a pidfd and waitid(P_PIDFD): a handle can never name a
//   recycled process, and only the handle collects (reaps) its child.

#include "os/pty.h"

#include "common/os_error.h"
#include "os/posix/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace qlm::os {

using posix::UniqueFd;
namespace {

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif
#ifndef SYS_close_range
#define SYS_close_range 436
#endif
#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

constexpr idtype_t kIdPidfd = static_cast<idtype_t>(3);  // P_PIDFD (Linux >= 5.4)

// How long a hung-up shell gets to go before it is killed.
constexpr auto kHangupGrace = std::chrono::milliseconds(300);

// A close-on-exec duplicate of `fd`.
Outcome<UniqueFd> pty_dup(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return Outcome<UniqueFd>::error(os_error_text(errno));
  return Outcome<UniqueFd>::ok(UniqueFd(copy));
}

bool pty_blank(const char* text) {
  if (text == nullptr) return true;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' && *p != '\v') return false;
  }
  return true;
}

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

int pty_pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// The session id of process `pid` (field 6 of /proc/<pid>/stat), or -1.
pid_t pty_session_of(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char buf[1024];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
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
    const int pidfd = pty_pidfd_open(static_cast<pid_t>(pid));
    if (pidfd >= 0) {
      if (pty_session_of(static_cast<pid_t>(pid)) == sid) {
        ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
      }
      ::close(pidfd);
    } else if (errno == ENOSYS) {
      ::kill(static_cast<pid_t>(pid), sig);
    }
  }
  ::closedir(dir);
}

class PosixReader final : public PtyReader {
 public:
  PosixReader(UniqueFd fd, UniqueFd wake) : fd_(std::move(fd)), wake_(std::move(wake)) {}

  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (fds[1].revents != 0) return 0;  // interrupted
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n > 0) return n;
      if (n == 0) return 0;
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EIO) return 0;  // every slave descriptor is closed: end of stream
      return -1;
    }
  }

  void interrupt() override {
    const uint64_t one = 1;
    // An eventfd write fails only when the counter would overflow; it stays readable anyway.
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

 private:
  UniqueFd fd_;
  UniqueFd wake_;
};

class PosixWriter final : public PtyWriter {
 public:
  explicit PosixWriter(UniqueFd fd) : fd_(std::move(fd)) {}

  Outcome<void> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd p{fd_.get(), POLLOUT, 0};
          ::poll(&p, 1, -1);
          continue;
        }
        return Outcome<void>::error(os_error_text(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Outcome<void>::ok();
  }

 private:
  UniqueFd fd_;
};

class PosixChild final : public PtyChild {
 public:
  PosixChild(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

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
      if (pidfd_) {
        pollfd p{pidfd_.get(), POLLIN, 0};  // readable once the child has exited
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
    for (;;) {
      siginfo_t info{};
      const int options = WEXITED | (block ? 0 : WNOHANG);
      const int r = pidfd_ ? ::waitid(kIdPidfd, static_cast<id_t>(pidfd_.get()), &info, options)
                           : ::waitid(P_PID, static_cast<id_t>(pid_), &info, options);
      if (r < 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL && pidfd_) {  // kernel without P_PIDFD: the pid is still ours
          pidfd_.reset();
          continue;
        }
        if (errno == ECHILD) {  // collected elsewhere (SIGCHLD ignored, or a stray waitpid(-1))
          reaped_ = true;
          exit_ = PtyExit{};
          return "";
        }
        return os_error_text(errno);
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
      pidfd_.reset();
      return "";
    }
  }

  pid_t pid_;
  UniqueFd pidfd_;
  bool reaped_ = false;
  PtyExit exit_;
};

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
    UniqueFd pidfd(pty_pidfd_open(pid));  // ours until we collect it: the pid cannot be recycled
    return Out::ok(std::make_unique<PosixChild>(pid, std::move(pidfd)));
  }

 private:
  UniqueFd fd_;
};

class PosixMaster final : public PtyMaster {
 public:
  explicit PosixMaster(UniqueFd fd) : fd_(std::move(fd)) {}

  Outcome<void> resize(PtySize size) override {
    winsize ws{};
    ws.ws_row = size.rows;
    ws.ws_col = size.cols;
    if (::ioctl(fd_.get(), TIOCSWINSZ, &ws) != 0) return Outcome<void>::error(os_error_text(errno));
    return Outcome<void>::ok();
  }

  PtyInterruptKeys interrupt_keys() override {
    PtyInterruptKeys found;
    termios attrs{};
    // On the controlling side this answers the terminal side's settings.
    if (::tcgetattr(fd_.get(), &attrs) != 0) return found;
    const auto enabled = [](cc_t c) { return c != _POSIX_VDISABLE; };
    if ((attrs.c_lflag & ISIG) != 0 && (attrs.c_lflag & NOFLSH) == 0) {
      for (const int key : {VINTR, VQUIT, VSUSP}) {
        if (enabled(attrs.c_cc[key])) found.keys += static_cast<char>(attrs.c_cc[key]);
      }
    }
    if ((attrs.c_lflag & ICANON) != 0 && (attrs.c_lflag & IEXTEN) != 0 && enabled(attrs.c_cc[VLNEXT])) {
      found.literal_next = static_cast<char>(attrs.c_cc[VLNEXT]);
    }
    return found;
  }

  Outcome<std::shared_ptr<PtyReader>> clone_reader() override {
    using Out = Outcome<std::shared_ptr<PtyReader>>;
    auto fd = pty_dup(fd_.get());
    if (!fd) return Out::error(fd.error_text());
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return Out::error(os_error_text(errno));
    return Out::ok(std::make_shared<PosixReader>(std::move(fd.value()), std::move(wake)));
  }

  Outcome<std::unique_ptr<PtyWriter>> take_writer() override {
    using Out = Outcome<std::unique_ptr<PtyWriter>>;
    auto fd = pty_dup(fd_.get());
    if (!fd) return Out::error(fd.error_text());
    return Out::ok(std::make_unique<PosixWriter>(std::move(fd.value())));
  }

 private:
  UniqueFd fd_;
};

}  // namespace

Outcome<PtyPair> open_pty(PtySize size) {
  using Out = Outcome<PtyPair>;
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) return Out::error(os_error_text(errno));
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return Out::error(os_error_text(errno));

  UniqueFd slave;
#ifdef TIOCGPTPEER
  slave = UniqueFd(::ioctl(master.get(), TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC));
#endif
  if (!slave) {
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) != 0) return Out::error(os_error_text(errno));
    slave = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) return Out::error(os_error_text(errno));
  }

  // The client's widget speaks UTF-8: let the line editor erase whole characters.
  termios attrs{};
  if (::tcgetattr(slave.get(), &attrs) == 0) {
    attrs.c_iflag |= IUTF8;
    ::tcsetattr(slave.get(), TCSANOW, &attrs);
  }

  PtyPair pair;
  pair.master = std::make_unique<PosixMaster>(std::move(master));
  const Outcome<void> resized = pair.master->resize(size);
  if (!resized) return Out::error(resized.error_text());
  pair.slave = std::make_unique<PosixSlave>(std::move(slave));
  return Out::ok(std::move(pair));
}

std::string pty_default_shell() {
  if (const char* shell = std::getenv("SHELL"); !pty_blank(shell)) return shell;
  std::vector<char> buf(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      !pty_blank(found->pw_shell)) {
    return found->pw_shell;
  }
  return "/bin/sh";
}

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
