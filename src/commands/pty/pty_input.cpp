#include "commands/pty/pty_input.h"

#include <thread>
#include <utility>

namespace qlm::pty {

std::string PtyInputShare::queue(std::string_view bytes) {
  if (!input_) return "";
  std::string failure;
  {
    std::lock_guard lock(input_->mutex);
    failure = std::exchange(input_->failure, std::string());
    input_->pending.append(bytes);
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
      input_->pending.shrink_to_fit();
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
    std::string bytes;
    {
      std::unique_lock lock(input.mutex);
      input.queued.wait(lock, [&] { return input.closed || !input.pending.empty(); });
      if (input.closed) return;
      // Everything queued goes in one write: the terminal takes as much as it has room for.
      bytes.swap(input.pending);
    }
    const Outcome<void> written = writer.write_all(bytes);
    if (!written) {
      std::lock_guard lock(input.mutex);
      if (input.closed) return;
      input.failure = written.error_text();
    }
  }
}

void start_pty_input_writer(std::shared_ptr<os::PtyWriter> writer, std::shared_ptr<PtyInput> input) {
  std::thread([writer = std::move(writer), input = std::move(input)] { pump_pty_input(*writer, *input); }).detach();
}

}  // namespace qlm::pty
