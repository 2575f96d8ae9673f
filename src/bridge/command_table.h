#pragma once
// The twelve native commands: for each, where it runs and how its arguments are decoded.

#include "commands/pty/pty_map.h"
#include "commands/process/process_map.h"
#include "common/events.h"
#include "common/result.h"

#include <functional>
#include <span>
#include <string_view>

namespace qlm::bridge {

// Host-supplied state handed to the commands that name it; never read from the arguments.
struct CommandContext {
  pty::PtyMap& ptys;
  process::ProcessMap& processes;
  EmitEvent emit;
};

enum class RunsOn { UiThread, Worker };

// A decoded call, ready to run.
using BoundCommand = std::function<CommandResult()>;

struct CommandSpec {
  std::string_view name;
  RunsOn runs;
  // Reads the arguments (throwing ArgumentError) and binds them to the command.
  BoundCommand (*prepare)(const Json& args, CommandContext& context);
};

std::span<const CommandSpec> command_table();

// Exact, case-sensitive lookup; nullptr for unknown names.
const CommandSpec* find_command(std::string_view name);

}  // namespace qlm::bridge
