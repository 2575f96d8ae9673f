#pragma once
// What the three parts of the POSIX pseudo-terminal backend (os/pty.h) hand each other: the
// terminal pair (pty_pair_posix.cpp) gives its terminal side to spawning (pty_spawn_posix.cpp),
// which gives the started shell to the child's handle (pty_child_posix.cpp).

#include "os/posix/child_handle.h"
#include "os/posix/unique_fd.h"
#include "os/pty.h"

#include <memory>

namespace qlm::os {

// A close-on-exec duplicate of `fd`, above the standard descriptors.
Outcome<posix::UniqueFd> pty_dup(int fd);

// The terminal side `fd`, on which a shell can be started.
std::unique_ptr<PtySlave> make_pty_slave(posix::UniqueFd fd);

// The shell started on a terminal, held until it is collected.
std::unique_ptr<PtyChild> make_pty_child(ChildHandle child);

}  // namespace qlm::os
