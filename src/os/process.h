#pragma once
// Starting child programs: one run to completion with its output captured, and background
// programs held by a handle. The POSIX implementation is posix/process_posix.cpp.

#include "common/outcome.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qlm::os {

class ChildHandle;  // the platform's handle on a started child (POSIX: posix/child_handle.h)

// What a program wrote and how it ended, after both output streams closed and it was reaped.
struct CapturedRun {
  std::optional<int> exit_code;  // none when the program was ended by a signal
  std::string standard_output;   // raw bytes
  std::string standard_error;    // raw bytes
};

// Runs `program` (looked up on PATH when it has no slash) with `args`, each passed as one
// argument, no shell. Standard input is a pipe closed at once; both output streams are read
// concurrently so a program filling one of them never stalls. Blocks until the program ends.
// The error is the system's description of why the program could not be started.
Outcome<CapturedRun> run_captured(const std::string& program, const std::vector<std::string>& args);

// A background program. The handle cannot be confused with a recycled process id, and the
// program is not reaped while the handle lives, so its id stays reserved even after it ended.
// Destroying the handle neither stops nor reaps the program.
class ChildProcess {
 public:
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  uint32_t id() const { return id_; }

  // Asks without waiting; a failing query counts as ended.
  bool has_exited() const;

  // Ends the program at once. A program that had already ended counts as success.
  // The error is the system's description of the failure.
  Outcome<void> terminate();

  // Gives up the handle: the program is reaped now if it has ended, otherwise by a
  // background thread as soon as it ends. Never blocks the caller.
  void release_and_reap() &&;

 private:
  friend struct ChildProcessAccess;
  ChildProcess(uint32_t id, std::unique_ptr<ChildHandle> handle);

  uint32_t id_ = 0;
  std::unique_ptr<ChildHandle> handle_;  // none once moved from or released
};

// Starts `program` in the background with the host's standard streams, environment and
// working directory. Reports a program that cannot be executed as an error (the system's
// description), never as a child.
Outcome<ChildProcess> spawn_background(const std::string& program, const std::vector<std::string>& args);

}  // namespace qlm::os
