#pragma once
// The one handle on a started child process, shared by the terminal sessions and the process
// commands: its process id and a pidfd. While the child is not collected its id cannot be
// recycled, and the pidfd pins it besides, so a handle can never name another process; only the
// handle collects (reaps) its child.

#include "os/posix/unique_fd.h"

#include <signal.h>
#include <sys/types.h>

#include <utility>

namespace qlm::os {

// A pidfd for any process `pid` (pidfds always close on exec); invalid, with errno set, when
// the process is gone or the kernel has no pidfds (ENOSYS).
posix::UniqueFd open_pidfd(pid_t pid);

// Sends `sig` to the process `pidfd` names; answers 0 or the errno value.
int signal_pidfd(const posix::UniqueFd& pidfd, int sig);

class ChildHandle {
 public:
  // `pidfd` may be invalid (a kernel without pidfds): the handle then waits by process id,
  // which stays ours until the child is collected.
  ChildHandle(pid_t pid, posix::UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}

  pid_t pid() const { return pid_; }
  // Readable once the child has ended; invalid without pidfds or once collected.
  const posix::UniqueFd& pidfd() const { return pidfd_; }

  // waitid() on this child with `options` (WEXITED, WNOHANG, WNOWAIT), retried on EINTR;
  // through the pidfd, falling back to the process id on a kernel without P_PIDFD. Answers 0
  // (`info.si_pid` is 0 while the child runs under WNOHANG) or the errno value. Collecting the
  // child closes the pidfd.
  int wait(siginfo_t& info, int options);

 private:
  pid_t pid_;
  posix::UniqueFd pidfd_;
};

}  // namespace qlm::os
