#pragma once
// A session's input on its way into the terminal: write_pty queues it and answers at once; the
// session's input writer thread writes it, in order, as fast as the terminal takes it. A program
// that does not read its input (or a paste larger than the terminal's input queue) then holds up
// only that thread, never the UI thread, and keys typed after a paste still arrive after it.

#include "os/pty.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qlm::pty {

// One write_pty's bytes, and whether they carry an interrupt key.
struct PtyInputPiece {
  std::string bytes;
  bool interrupts = false;
};

// The queue shared by a session and its input writer thread.
struct PtyInput {
  std::mutex mutex;
  std::condition_variable queued;     // signalled when input is queued or the session is released
  std::deque<PtyInputPiece> pending;  // input not yet handed to the terminal, in order
  std::string failure;                // why the last write failed; answered by the next write_pty
  bool closed = false;                // the session was released: the writer stops at once
  // Run by the writer just before it writes input that carries an interrupt key: the output the
  // session holds then is discarded, as the terminal discards its own when the key reaches it.
  std::function<void()> discard_output;
};

// A session's share of its input queue, linked to the writer thread. Releasing it drops input
// not yet written and interrupts a blocked write, so the writer thread ends.
class PtyInputShare {
 public:
  PtyInputShare() = default;
  PtyInputShare(std::shared_ptr<PtyInput> input, std::shared_ptr<os::PtyWriter> writer)
      : input_(std::move(input)), writer_(std::move(writer)) {}
  PtyInputShare(PtyInputShare&& other) noexcept = default;
  PtyInputShare& operator=(PtyInputShare&& other) noexcept {
    if (this != &other) {
      release();
      input_ = std::move(other.input_);
      writer_ = std::move(other.writer_);
    }
    return *this;
  }
  PtyInputShare(const PtyInputShare&) = delete;
  PtyInputShare& operator=(const PtyInputShare&) = delete;
  ~PtyInputShare() { release(); }

  // Queues `bytes` behind what is already queued; `interrupts` when they carry an interrupt key.
  // Answers "" or the failure of an earlier write, which is then forgotten.
  std::string queue(std::string_view bytes, bool interrupts);
  void release();

 private:
  std::shared_ptr<PtyInput> input_;
  std::shared_ptr<os::PtyWriter> writer_;
};

// The writer loop: takes everything queued and writes it, blocking while the terminal's input
// is full, until the queue is closed. Input that carries an interrupt key is preceded by
// discard_output. A failed write is kept for write_pty to answer.
void pump_pty_input(os::PtyWriter& writer, PtyInput& input);

// Starts pump_pty_input on a detached thread holding shares of the writer and the queue.
// Throws std::system_error when no thread can be started.
void start_pty_input_writer(std::shared_ptr<os::PtyWriter> writer, std::shared_ptr<PtyInput> input);

}  // namespace qlm::pty
