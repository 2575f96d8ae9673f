#include "commands/process/process_commands.h"

namespace qlm::process {
namespace {
CommandResult not_implemented() { return CommandResult::error("not implemented: process commands"); }
}  // namespace

CommandResult run_command(const std::string&, const std::vector<std::string>&) { return not_implemented(); }
CommandResult spawn_process(ProcessMap&, const std::string&, const std::vector<std::string>&) {
  return not_implemented();
}
CommandResult kill_process(ProcessMap&, uint32_t) { return CommandResult::ok(); }
CommandResult is_process_running(ProcessMap&, uint32_t) { return CommandResult::ok(false); }

}  // namespace qlm::process
