#pragma once
// Ctrl+C in the terminal that started the program, or a plain `kill`, stops it as closing the
// window does: the event loop ends and the process exits with status 0. The same signal reaches
// the page's web process when it shares the terminal's process group, and it may end before the
// loop does; `received` lets the crash recovery tell that ending from a crash.

#include <functional>

namespace qlm::shell::gtk {

// Installs the handlers for SIGINT and SIGTERM on the first call, even where the program was
// started with SIGINT ignored (a background job of a script): the web process does not ignore it,
// so the program must know. `stop` then runs on the UI thread once, after the first such signal.
// A second signal ends the process at once, should stopping hang.
void stop_on_signals(std::function<void()> stop);

// True from the moment a stop signal reached the process, before `stop` has run.
bool stop_signal_received();

}  // namespace qlm::shell::gtk
