#include "commands/pty/pty_commands.h"

namespace qlm::pty {
namespace {
CommandResult not_implemented() { return CommandResult::error("not implemented: terminal sessions"); }
}  // namespace

CommandResult spawn_pty(PtyMap&, uint16_t, uint16_t) { return not_implemented(); }
CommandResult read_pty(PtyMap&, uint32_t id) {
  return CommandResult::error("PTY session " + std::to_string(id) + " not found");
}
CommandResult write_pty(PtyMap&, uint32_t, const std::string&) { return CommandResult::ok(); }
CommandResult resize_pty(PtyMap&, uint32_t, uint16_t, uint16_t) { return CommandResult::ok(); }
CommandResult kill_pty(PtyMap&, uint32_t) { return CommandResult::ok(); }
CommandResult get_pty_cwd(PtyMap&, uint32_t id) {
  return CommandResult::error("PTY session " + std::to_string(id) + " not found");
}

}  // namespace qlm::pty
