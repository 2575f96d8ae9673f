#pragma once
// The pseudo-terminal seam: the few operations the terminal-session commands ask of
// the operating system. The POSIX backend is os/posix/pty_*_posix.cpp; a Windows (ConPTY)
// backend would implement the same declarations.
//
// Errors are plain texts: the failing component's own description (for example the system's
// text for an errno), without any prefix; the commands add their own prefixes.

#include "common/outcome.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qlm::os {

struct PtySize {
  uint16_t rows = 24;
  uint16_t cols = 80;
};

// A blocking byte source of everything the terminal writes.
class PtyReader {
 public:
  virtual ~PtyReader() = default;
  // Reads up to `size` bytes, blocking until some arrive. Answers the count (> 0), 0 at end of
  // stream (the terminal closed, or interrupt() was called) or -1 on a read error.
  virtual std::ptrdiff_t read(char* buffer, std::size_t size) = 0;
  // Thread-safe: makes a read() that is blocked, and every later one, answer 0 at once.
  virtual void interrupt() = 0;
};

// A byte sink into the terminal's input: bytes written here reach the program as typed input.
// The commands write from a thread of their own, never from the UI thread, since a program
// that does not read its input keeps the terminal's input full for as long as it likes.
class PtyWriter {
 public:
  virtual ~PtyWriter() = default;
  // Writes all of `bytes`, blocking while the terminal's input is full. After interrupt() it
  // answers an error at once, having written some or none of them.
  virtual Outcome<void> write_all(std::string_view bytes) = 0;
  // Thread-safe: makes a write_all() that is blocked, and every later one, give up at once
  // (Windows: cancel the pending write on the input pipe).
  virtual void interrupt() = 0;
};

// How a child ended.
struct PtyExit {
  enum class Kind { Code, Signal, Unknown };
  Kind kind = Kind::Unknown;
  uint32_t value = 0;       // the exit code, or the signal number
  std::string signal_name;  // "SIGKILL" and the like when known, else ""
};

struct PtyStatus {
  bool running = true;
  PtyExit exit;  // meaningful when !running
};

// The program started on the terminal. Destroying a handle whose child was never collected
// ends the child (as terminate() does) and collects it: no handle ever leaves a zombie behind.
class PtyChild {
 public:
  virtual ~PtyChild() = default;
  // Without waiting: running, or how it ended. Once ended, the answer never changes.
  virtual Outcome<PtyStatus> try_wait() = 0;
  // Ends the child and everything it started in its terminal session, and collects it.
  virtual Outcome<void> terminate() = 0;
  // The child's process id while it has not been collected; none afterwards.
  virtual std::optional<uint32_t> pid() const = 0;
};

// The input characters on which the terminal's line discipline raises a signal and discards
// the output it holds for the reader (POSIX: VINTR, VQUIT and VSUSP while ISIG is on and
// NOFLSH off). Empty while the terminal does neither, as in a program's raw mode.
struct PtyInterruptKeys {
  std::string keys;
  // The character that makes the next one literal (POSIX: VLNEXT while ICANON and IEXTEN are on).
  std::optional<char> literal_next;
};

// The controlling side. Destroying it (and the reader and writer taken from it) closes the
// terminal.
class PtyMaster {
 public:
  virtual ~PtyMaster() = default;
  virtual Outcome<void> resize(PtySize size) = 0;
  // The terminal's current interrupt keys, as the program on it has set them; none when they
  // cannot be told.
  virtual PtyInterruptKeys interrupt_keys() = 0;
  // A reader of its own (usable from another thread), sharing the terminal.
  virtual Outcome<std::shared_ptr<PtyReader>> clone_reader() = 0;
  virtual Outcome<std::unique_ptr<PtyWriter>> take_writer() = 0;
};

// The terminal side a program is started on. Destroy it once the program has started.
class PtySlave {
 public:
  virtual ~PtySlave() = default;
  // Starts `shell` with no arguments as an interactive shell: its own session, this terminal
  // as its controlling terminal and standard streams, the platform's environment and working
  // directory for a new terminal (POSIX: the host's environment plus TERM=xterm-256color and
  // COLORTERM=truecolor; HOME when it is an existing directory, else the host's directory).
  virtual Outcome<std::unique_ptr<PtyChild>> spawn_shell(const std::string& shell) = 0;
};

struct PtyPair {
  std::unique_ptr<PtyMaster> master;
  std::unique_ptr<PtySlave> slave;
};

Outcome<PtyPair> open_pty(PtySize size);

// The shell a new terminal runs. POSIX: SHELL when set and not blank (used unchanged), else
// the account's login shell when not blank, else /bin/sh.
std::string pty_default_shell();

// The current directory of process `pid`, or an error text saying why it cannot be told.
Outcome<std::string> pty_process_cwd(uint32_t pid);

}  // namespace qlm::os
