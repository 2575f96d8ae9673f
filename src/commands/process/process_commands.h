#pragma once
// Program commands: run_command (blocking; the bridge runs it on a worker thread) and the
// three background-program commands (UI thread).

#include "commands/process/process_map.h"
#include "common/result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qlm::process {

CommandResult run_command(const std::string& program, const std::vector<std::string>& args);
CommandResult spawn_process(ProcessMap& map, const std::string& program, const std::vector<std::string>& args);
CommandResult kill_process(ProcessMap& map, uint32_t pid);
CommandResult is_process_running(ProcessMap& map, uint32_t pid);

}  // namespace qlm::process
