#pragma once
// A session's output reader thread and the buffer operations around it.

#include "commands/pty/pty_map.h"
#include "os/pty.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace qlm::pty {

// The reader loop: reads blocks of up to kPtyReadBlock bytes, decodes them as UTF-8 (a
// character split across two reads is carried over to the next read; invalid bytes become
// U+FFFD) and appends the text, waiting while the buffer is at its high-water mark. Returns at
// end of stream, on a read error, or once the buffer is closed; marks the buffer ended.
void pump_pty_output(os::PtyReader& reader, PtyOutput& output);

// Starts pump_pty_output on a detached thread holding shares of the reader and the buffer.
// Throws std::system_error when no thread can be started.
void start_pty_output_reader(std::shared_ptr<os::PtyReader> reader, std::shared_ptr<PtyOutput> output);

// Discards the buffered text, as the terminal discards its own output on an interrupt key, and
// counts the discard.
void discard_pty_output(PtyOutput& output);

// Text taken from the buffer, with the number of discards there had been when it was taken: a
// reader that sees the number rise knows that whatever it took before was printed before an
// interrupt, and may drop what it has not shown yet, as the terminal did.
struct PtyOutputTaken {
  std::string text;
  std::uint64_t discards = 0;
};

// Takes the whole buffered text, leaving the buffer empty. With a non-zero `drain` it then
// keeps taking what arrives until the reader reaches the end of the stream, the drain time is
// up or a high-water mark's worth was taken: used once the shell has been found ended, so the
// output it wrote just before ending is not left behind.
PtyOutputTaken take_pty_output(PtyOutput& output, std::chrono::milliseconds drain = std::chrono::milliseconds(0));

}  // namespace qlm::pty
