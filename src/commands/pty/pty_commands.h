#pragma once
// The six terminal-session commands, and the host's way of ending every session. All run on
// the UI thread.

#include "commands/pty/pty_map.h"
#include "common/result.h"
#include "os/pty.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qlm::pty {

CommandResult spawn_pty(PtyMap& map, uint16_t cols, uint16_t rows);
// Answers {output, running, statusMessage, discards}: `discards` counts the interrupt keys that
// have discarded the session's output so far (see take_pty_output).
CommandResult read_pty(PtyMap& map, uint32_t id);
CommandResult write_pty(PtyMap& map, uint32_t id, const std::string& data);
CommandResult resize_pty(PtyMap& map, uint32_t id, uint16_t cols, uint16_t rows);
CommandResult kill_pty(PtyMap& map, uint32_t id);
CommandResult get_pty_cwd(PtyMap& map, uint32_t id);

// Ends every session, as kill_pty ends one: the host calls it when the page that opened them is
// gone (a new document replaced it), so no shell is left that nobody can reach. Answers how
// many there were.
std::size_t end_pty_sessions(PtyMap& map);

// The session's status text for an ended shell: "Success" for exit code 0, "Exited with code
// {code}" otherwise, "Terminated by signal {n} ({name})" for a shell ended by a signal
// ("Terminated by signal {n}" when the signal has no known name), and "Exited (status
// unavailable)" when the status could not be collected.
std::string pty_exit_text(const os::PtyExit& exit);

}  // namespace qlm::pty
