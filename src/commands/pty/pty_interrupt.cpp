/*
 * Scans input byte by byte for interrupt keys, carrying a pending literal-next between calls.
 */
#include "commands/pty/pty_interrupt.h"

namespace qlm::pty {

bool input_discards_output(const os::PtyInterruptKeys& keys, std::string_view input, bool& literal_pending) {
  if (!keys.literal_next) literal_pending = false;
  bool discards = false;
  for (const char c : input) {
    // With literal-next 0x16 and key 0x03, 16 03 discards nothing, but 16 16 03 does.
    if (literal_pending) {
      literal_pending = false;
    } else if (keys.literal_next && c == *keys.literal_next) {
      literal_pending = true;
    } else if (keys.keys.find(c) != std::string::npos) {
      discards = true;
    }
  }
  return discards;
}

}  // namespace qlm::pty
