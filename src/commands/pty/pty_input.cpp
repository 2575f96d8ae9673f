#include "commands/pty/pty_input.h"

#include <thread>
#include <utility>

namespace qlm::pty {

std::string PtyInputShare::queue(std::string_view bytes, bool interrupts) {
  if (!input_) return "";
  std::string failure;
  {
    std::lock_guard lock(input_->mutex);
    failure = std::exchange(input_->failure, std::string());
    // Plain input joins the piece before it, so a paste and the keys after it go in one write.
    if (!interrupts && !input_->pending.empty() && !input_->pending.back().interrupts) {
      input_->pending.back().bytes.append(bytes);
    } else {
      input_->pending.push_back(PtyInputPiece{std::string(bytes), interrupts});
    }
  }
  input_->queued.notify_one();
  return failure;
}

void PtyInputShare::release() {
  if (input_) {
    {
      std::lock_guard lock(input_->mutex);
      input_->closed = true;
      input_->pending.clear();
    }
    input_->queued.notify_all();
    input_.reset();
  }
  if (writer_) {
    writer_->interrupt();
    writer_.reset();
  }
}

void pump_pty_input(os::PtyWriter& writer, PtyInput& input) {
  for (;;) {
    std::deque<PtyInputPiece> pieces;
    {
      std::unique_lock lock(input.mutex);
      input.queued.wait(lock, [&] { return input.closed || !input.pending.empty(); });
      if (input.closed) return;
      pieces.swap(input.pending);
    }
    for (const PtyInputPiece& piece : pieces) {
      // Right before the key goes in, so the reader has no time to refill what is discarded.
      if (piece.interrupts && input.discard_output) input.discard_output();
      // A whole piece in one write: the terminal takes as much as it has room for.
      const Outcome<void> written = writer.write_all(piece.bytes);
      if (!written) {
        std::lock_guard lock(input.mutex);
        if (input.closed) return;
        input.failure = written.error_text();
        break;
      }
    }
  }
}

void start_pty_input_writer(std::shared_ptr<os::PtyWriter> writer, std::shared_ptr<PtyInput> input) {
  std::thread([writer = std::move(writer), input = std::move(input)] { pump_pty_input(*writer, *input); }).detach();
}

}  // namespace qlm::pty
