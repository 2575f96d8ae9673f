#pragma once
// Registry of terminal sessions, keyed by session id.
//
// Locks: PtyMap::mutex guards the map and every PtySession in it; each session's output buffer
// and input queue have a lock of their own. Order: the registry lock first, then a session's
// output or input lock (never both at once), never the reverse. The output reader and input
// writer threads take only their own buffer's or queue's lock.

#include "commands/pty/pty_input.h"
#include "os/pty.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace qlm::pty {

// High-water marks of a session's unread output. When the buffer holds this many bytes, or this
// many lines, the reader thread stops reading until read_pty takes the buffer, so the kernel's
// terminal buffer fills and the program writing blocks: backpressure, nothing lost. The buffer
// may exceed a mark by at most one decoded read block.
// The marks also bound one read's answer, which is what the page may still have to show after
// the student presses Ctrl+C (the output the session holds then is discarded, as the terminal
// discards its own: see write_pty). The widget's cost is mostly per line (a line feed costs it
// about as much as fifty characters), so the line mark bounds a flood of short lines to tens of
// milliseconds of the widget's work, where 1 MiB of them would take it half a second.
inline constexpr std::size_t kPtyOutputHighWater = 1024 * 1024;
inline constexpr std::size_t kPtyOutputHighWaterLines = 32 * 1024;

// Size of the reader thread's read blocks.
inline constexpr std::size_t kPtyReadBlock = 4096;

// The output buffer shared by a session and its reader thread.
struct PtyOutput {
  std::mutex mutex;
  std::condition_variable space;    // the reader waits here while the buffer is full
  std::condition_variable changed;  // signalled when text is appended or the stream ends
  std::string text;                 // decoded output not yet taken (valid UTF-8)
  std::size_t lines = 0;            // line feeds in `text`
  bool closed = false;              // the session was released: the reader stops at once
  bool ended = false;               // the reader has reached the end of the stream
  std::uint64_t discards = 0;       // how many times an interrupt key has discarded the text
};

// A session's share of its output buffer, linked to the reader thread. Releasing it discards
// unread output, wakes a reader waiting for space and interrupts a blocked read, so the
// reader thread ends (and closes its descriptors) even if some process still holds the
// terminal open.
class PtyOutputShare {
 public:
  PtyOutputShare() = default;
  PtyOutputShare(std::shared_ptr<PtyOutput> buffer, std::shared_ptr<os::PtyReader> reader)
      : buffer_(std::move(buffer)), reader_(std::move(reader)) {}
  PtyOutputShare(PtyOutputShare&& other) noexcept = default;
  PtyOutputShare& operator=(PtyOutputShare&& other) noexcept {
    if (this != &other) {
      release();
      buffer_ = std::move(other.buffer_);
      reader_ = std::move(other.reader_);
    }
    return *this;
  }
  PtyOutputShare(const PtyOutputShare&) = delete;
  PtyOutputShare& operator=(const PtyOutputShare&) = delete;
  ~PtyOutputShare() { release(); }

  PtyOutput* buffer() const { return buffer_.get(); }
  void release();

 private:
  std::shared_ptr<PtyOutput> buffer_;
  std::shared_ptr<os::PtyReader> reader_;
};

// One open session, owned by the registry.
struct PtySession {
  PtyInputShare input;  // the terminal's input, written by the session's input writer thread
  std::unique_ptr<os::PtyMaster> master;
  PtyOutputShare output;
  std::unique_ptr<os::PtyChild> child;  // destroyed first: an uncollected child is ended
  std::optional<std::string> status_message;  // absent while the shell is believed running
  bool literal_next_pending = false;           // the last input ended with a literal-next key
};

struct PtyMap {
  std::mutex mutex;
  std::unordered_map<uint32_t, PtySession> sessions;
};

// Whether the buffer has reached a high-water mark; called with its lock held.
inline bool pty_output_full(const PtyOutput& output) {
  return output.text.size() >= kPtyOutputHighWater || output.lines >= kPtyOutputHighWaterLines;
}

// Session ids: 1, 2, 3 … in the order shells were started, never reused in one run.
inline std::atomic<uint32_t> NEXT_PTY_ID{1};

}  // namespace qlm::pty
