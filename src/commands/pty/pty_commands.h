#pragma once
// The six terminal-session commands. All run on the UI thread.

#include "commands/pty/pty_map.h"
#include "common/result.h"

#include <cstdint>
#include <string>

namespace qlm::pty {

CommandResult spawn_pty(PtyMap& map, uint16_t cols, uint16_t rows);
CommandResult read_pty(PtyMap& map, uint32_t id);
CommandResult write_pty(PtyMap& map, uint32_t id, const std::string& data);
CommandResult resize_pty(PtyMap& map, uint32_t id, uint16_t cols, uint16_t rows);
CommandResult kill_pty(PtyMap& map, uint32_t id);
CommandResult get_pty_cwd(PtyMap& map, uint32_t id);

}  // namespace qlm::pty
