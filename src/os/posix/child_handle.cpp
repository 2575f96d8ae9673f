#include "os/posix/child_handle.h"

#include <cerrno>

#include <sys/wait.h>

// This glibc header lacks the C++ linkage guards of its siblings.
extern "C" {
#include <sys/pidfd.h>
}

namespace qlm::os {

posix::UniqueFd open_pidfd(pid_t pid) { return posix::UniqueFd(::pidfd_open(pid, 0)); }

int signal_pidfd(const posix::UniqueFd& pidfd, int sig) {
  return ::pidfd_send_signal(pidfd.get(), sig, nullptr, 0) == 0 ? 0 : errno;
}

int ChildHandle::wait(siginfo_t& info, int options) {
  for (;;) {
    const int r = pidfd_ ? ::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, options)
                         : ::waitid(P_PID, static_cast<id_t>(pid_), &info, options);
    if (r == 0) {
      if (info.si_pid != 0 && (options & WNOWAIT) == 0) pidfd_.reset();  // collected
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno == EINVAL && pidfd_) {  // kernel without P_PIDFD: the process id is still ours
      pidfd_.reset();
      continue;
    }
    return errno;
  }
}

}  // namespace qlm::os
