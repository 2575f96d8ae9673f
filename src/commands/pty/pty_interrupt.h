#pragma once
// Telling when the student's input interrupts what runs in the terminal.

#include "os/pty.h"

#include <string_view>

namespace qlm::pty {

// Whether writing `input` sends the terminal one of its interrupt keys, on which its line
// discipline discards the output it holds: the session then discards what it holds too, so the
// output of an interrupted flood stops at once instead of draining for seconds. A key made
// literal by the literal-next character does not count; `literal_pending` carries a
// literal-next that ended one write over to the next.
bool input_discards_output(const os::PtyInterruptKeys& keys, std::string_view input, bool& literal_pending);

}  // namespace qlm::pty
