#include "commands/pty/pty_output.h"

#include "common/utf8.h"

#include <algorithm>
#include <string_view>
#include <thread>

namespace qlm::pty {

void PtyOutputShare::release() {
  if (buffer_) {
    {
      std::lock_guard lock(buffer_->mutex);
      buffer_->closed = true;
      buffer_->text.clear();
      buffer_->text.shrink_to_fit();
      buffer_->lines = 0;
    }
    buffer_->space.notify_all();
    buffer_->changed.notify_all();
    buffer_.reset();
  }
  if (reader_) {
    reader_->interrupt();
    reader_.reset();
  }
}

void pump_pty_output(os::PtyReader& reader, PtyOutput& output) {
  char block[kPtyReadBlock];
  std::string carry;  // bytes of a character whose end has not been read yet
  std::string text;   // one block decoded; reused, so a flood costs no allocation per block
  for (;;) {
    const std::ptrdiff_t n = reader.read(block, sizeof block);
    if (n <= 0) break;
    text.clear();
    utf8::decode_lossy_streaming_append(std::string_view(block, static_cast<std::size_t>(n)), carry, text);
    if (text.empty()) continue;
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    std::unique_lock lock(output.mutex);
    output.space.wait(lock, [&] { return output.closed || !pty_output_full(output); });
    if (output.closed) return;
    output.text.append(text);
    output.lines += lines;
    lock.unlock();
    output.changed.notify_all();
  }
  std::unique_lock lock(output.mutex);
  // A sequence still incomplete at the end of the stream is truly broken.
  if (!carry.empty() && !output.closed) output.text.append(utf8::decode_lossy(carry));
  output.ended = true;
  lock.unlock();
  output.changed.notify_all();
}

void start_pty_output_reader(std::shared_ptr<os::PtyReader> reader, std::shared_ptr<PtyOutput> output) {
  std::thread([reader = std::move(reader), output = std::move(output)] { pump_pty_output(*reader, *output); })
      .detach();
}

void discard_pty_output(PtyOutput& output) {
  {
    std::lock_guard lock(output.mutex);
    output.text.clear();
    output.lines = 0;
    ++output.discards;
  }
  output.space.notify_all();
}

PtyOutputTaken take_pty_output(PtyOutput& output, std::chrono::milliseconds drain) {
  std::unique_lock lock(output.mutex);
  const std::uint64_t discards = output.discards;
  std::string taken = std::move(output.text);
  output.text.clear();
  output.lines = 0;
  // During a flood the buffer fills to the mark again at once: room for it up front spares
  // the reader copying it through every doubling.
  if (taken.size() >= kPtyOutputHighWater / 2) output.text.reserve(kPtyOutputHighWater + kPtyReadBlock);
  if (drain.count() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + drain;
    while (!output.ended && !output.closed && taken.size() < kPtyOutputHighWater) {
      output.space.notify_all();
      if (output.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
        taken.append(output.text);
        output.text.clear();
        output.lines = 0;
        break;
      }
      taken.append(output.text);
      output.text.clear();
      output.lines = 0;
    }
  }
  lock.unlock();
  output.space.notify_all();
  return {std::move(taken), discards};
}

}  // namespace qlm::pty
