#include "os/process.h"

#include "common/os_error.h"
#include "os/posix/child_handle.h"
#include "os/posix/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace qlm::os {

using posix::UniqueFd;

struct ChildProcessAccess {
  static ChildProcess make(uint32_t id, std::unique_ptr<ChildHandle> handle) {
    return ChildProcess(id, std::move(handle));
  }
};

namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

// Both ends close on exec. Ends are kept above the standard descriptors so that wiring them
// onto 0, 1 and 2 in the child can never overwrite one another, even when the host itself
// was started with a standard stream closed.
std::optional<Pipe> make_pipe(int& error_number) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error_number = errno;
    return std::nullopt;
  }
  Pipe pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
  for (UniqueFd* end : {&pipe.read_end, &pipe.write_end}) {
    if (end->get() > STDERR_FILENO) continue;
    const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) {
      error_number = errno;
      return std::nullopt;
    }
    *end = UniqueFd(moved);
  }
  return pipe;
}

bool contains_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// argv for exec; the strings must outlive it.
std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Start attributes shared by both kinds of start: the child begins with no blocked signals
// and default signal dispositions, whatever the host's threads have set up for themselves.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    ::posix_spawnattr_init(&attr_);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts the program; answers the errno of a failure (including a failed exec, which
// posix_spawn reports reliably on Linux) or 0. Only the standard streams are passed on:
// descriptors the host opened for itself never leak into the program.
int start(const std::string& program, const std::vector<std::string>& args, FileActions& actions, pid_t& pid) {
  if (contains_nul(program)) return EINVAL;
  for (const std::string& arg : args) {
    if (contains_nul(arg)) return EINVAL;
  }
  if (const int rc = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1); rc != 0) {
    return rc;
  }
  SpawnAttributes attributes;
  std::vector<char*> argv = make_argv(program, args);
  return ::posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
}

std::string describe_start_error(int error_number, const std::string& program, const std::vector<std::string>& args) {
  bool has_nul = contains_nul(program);
  for (const std::string& arg : args) has_nul = has_nul || contains_nul(arg);
  if (error_number == EINVAL && has_nul) return "the program name or an argument contains a NUL character";
  return os_error_text_with_number(error_number);
}

// Reads both pipes until each reports end of input, whichever fills first.
void drain_concurrently(UniqueFd& out, UniqueFd& err, CapturedRun& run) {
  std::array<char, 65536> buffer;
  struct Stream {
    UniqueFd* fd;
    std::string* sink;
  };
  std::array<Stream, 2> streams{{{&out, &run.standard_output}, {&err, &run.standard_error}}};
  while (out.valid() || err.valid()) {
    std::array<pollfd, 2> fds{};
    for (size_t i = 0; i < streams.size(); ++i) {
      fds[i].fd = streams[i].fd->get();  // a negative fd is skipped by poll
      fds[i].events = POLLIN;
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot happen with valid descriptors; stop rather than spin
    }
    for (size_t i = 0; i < streams.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        streams[i].sink->append(buffer.data(), static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        streams[i].fd->reset();
      }
    }
  }
  out.reset();
  err.reset();
}

std::optional<int> wait_for_exit_code(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

}  // namespace

Outcome<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args) {
  using Out = Outcome<CapturedRun>;
  int error_number = 0;
  std::optional<Pipe> input = make_pipe(error_number);
  std::optional<Pipe> output = input ? make_pipe(error_number) : std::nullopt;
  std::optional<Pipe> errors = output ? make_pipe(error_number) : std::nullopt;
  if (!errors) return Out::error(os_error_text_with_number(error_number));

  FileActions actions;
  for (auto [fd, target] : {std::pair{input->read_end.get(), STDIN_FILENO},
                            std::pair{output->write_end.get(), STDOUT_FILENO},
                            std::pair{errors->write_end.get(), STDERR_FILENO}}) {
    if (const int rc = ::posix_spawn_file_actions_adddup2(actions.get(), fd, target); rc != 0) {
      return Out::error(os_error_text_with_number(rc));
    }
  }
  pid_t pid = 0;
  if (const int rc = start(program, args, actions, pid); rc != 0) {
    return Out::error(describe_start_error(rc, program, args));
  }

  // Nothing is ever written: closing our ends now lets the program see end of input, and
  // closing the write ends lets us see end of output once the program is done.
  input.reset();
  output->write_end.reset();
  errors->write_end.reset();

  CapturedRun run;
  drain_concurrently(output->read_end, errors->read_end, run);
  run.exit_code = wait_for_exit_code(pid);
  return Out::ok(std::move(run));
}

Outcome<ChildProcess> spawn_background(const std::string& program, const std::vector<std::string>& args) {
  using Out = Outcome<ChildProcess>;
  FileActions actions;
  pid_t pid = 0;
  if (const int rc = start(program, args, actions, pid); rc != 0) {
    return Out::error(describe_start_error(rc, program, args));
  }
  // Nothing reaps our children behind our back, so the id cannot have been reused yet.
  UniqueFd pidfd = open_pidfd(pid);
  if (!pidfd) {
    const int error_number = errno;
    ::kill(pid, SIGKILL);
    wait_for_exit_code(pid);
    return Out::error(os_error_text_with_number(error_number));
  }
  return Out::ok(ChildProcessAccess::make(static_cast<uint32_t>(pid),
                                          std::make_unique<ChildHandle>(pid, std::move(pidfd))));
}

ChildProcess::ChildProcess(uint32_t id, std::unique_ptr<ChildHandle> handle) : id_(id), handle_(std::move(handle)) {}
ChildProcess::ChildProcess(ChildProcess&& other) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept = default;
ChildProcess::~ChildProcess() = default;

bool ChildProcess::has_exited() const {
  if (!handle_) return true;
  siginfo_t info{};
  // WNOWAIT: only look; the program stays unreaped and its id reserved.
  if (handle_->wait(info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid != 0;
}

Outcome<void> ChildProcess::terminate() {
  if (!handle_) return Outcome<void>::ok();
  const int error_number = signal_pidfd(handle_->pidfd(), SIGKILL);
  if (error_number == 0) return Outcome<void>::ok();
  if (error_number == ESRCH || has_exited()) return Outcome<void>::ok();
  return Outcome<void>::error(os_error_text_with_number(error_number));
}

void ChildProcess::release_and_reap() && {
  std::shared_ptr<ChildHandle> handle = std::move(handle_);
  if (!handle) return;
  siginfo_t info{};
  if (handle->wait(info, WEXITED | WNOHANG) != 0 || info.si_pid != 0) return;  // reaped, or nothing left to reap
  // The last copy of the handle closes it, once the program is reaped.
  auto reap_when_ended = [handle] {
    siginfo_t ended{};
    handle->wait(ended, WEXITED);
  };
  try {
    std::thread(reap_when_ended).detach();
  } catch (const std::system_error&) {
    reap_when_ended();  // no thread to spare: wait here rather than leave a zombie behind
  }
}

}  // namespace qlm::os
