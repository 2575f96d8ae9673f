/*
 * Ties each command name to the place it runs and to a two-stage call. The first stage reads the
 * JSON and throws before the command has had any effect; the second is the returned closure, which
 * no longer needs the JSON. Closures own their decoded values but only refer to the terminal and
 * process maps, so those maps must outlive any closure still waiting to run.
 */
#include "bridge/command_table.h"

#include "bridge/arguments.h"
#include "commands/assistant/ask_ta.h"
#include "commands/oauth/oauth_listener.h"
#include "commands/process/process_commands.h"
#include "commands/pty/pty_commands.h"

#include <algorithm>

namespace qlm::bridge {
namespace {

// Arguments are read in the order they are listed so the first problem is reported.
const CommandSpec kCommands[] = {
    {"spawn_pty", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto cols = arg_u16(a, "cols");
       const auto rows = arg_u16(a, "rows");
       // The capture binds to the map itself and not to `c`, so the closure stays valid after the
       // context object is gone, as long as the map exists.
       return [&ptys = c.ptys, cols, rows] { return pty::spawn_pty(ptys, cols, rows); };
     }},
    {"read_pty", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto id = arg_u32(a, "id");
       return [&ptys = c.ptys, id] { return pty::read_pty(ptys, id); };
     }},
    {"write_pty", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       // With the id missing and the data of the wrong type, the call reports the id, since its
       // read throws first.
       const auto id = arg_u32(a, "id");
       auto data = arg_string(a, "data");
       return [&ptys = c.ptys, id, data = std::move(data)] { return pty::write_pty(ptys, id, data); };
     }},
    {"resize_pty", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto id = arg_u32(a, "id");
       const auto cols = arg_u16(a, "cols");
       const auto rows = arg_u16(a, "rows");
       return [&ptys = c.ptys, id, cols, rows] { return pty::resize_pty(ptys, id, cols, rows); };
     }},
    {"kill_pty", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto id = arg_u32(a, "id");
       return [&ptys = c.ptys, id] { return pty::kill_pty(ptys, id); };
     }},
    {"get_pty_cwd", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto id = arg_u32(a, "id");
       return [&ptys = c.ptys, id] { return pty::get_pty_cwd(ptys, id); };
     }},
    {"run_command", RunsOn::Worker,
     [](const Json& a, CommandContext&) -> BoundCommand {
       // This closure takes nothing from the context. The entries that use a map are all marked
       // for the UI thread, so a new Worker entry that captured one would bring in access from a
       // second thread.
       auto program = arg_string(a, "program");
       auto args = arg_string_list(a, "args");
       return [program = std::move(program), args = std::move(args)] { return process::run_command(program, args); };
     }},
    {"spawn_process", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       auto program = arg_string(a, "program");
       // The list is required even for a program without arguments: the caller must send an empty
       // array, as leaving the key out is an error.
       auto args = arg_string_list(a, "args");
       return [&processes = c.processes, program = std::move(program), args = std::move(args)] {
         return process::spawn_process(processes, program, args);
       };
     }},
    {"kill_process", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto pid = arg_u32(a, "pid");
       return [&processes = c.processes, pid] { return process::kill_process(processes, pid); };
     }},
    {"is_process_running", RunsOn::UiThread,
     [](const Json& a, CommandContext& c) -> BoundCommand {
       const auto pid = arg_u32(a, "pid");
       return [&processes = c.processes, pid] { return process::is_process_running(processes, pid); };
     }},
    {"ask_ta", RunsOn::Worker,
     [](const Json& a, CommandContext&) -> BoundCommand {
       // The three values are moved into the closure, which therefore owns all its input while it
       // waits for and runs on a worker.
       auto context = arg_string(a, "context");
       auto history = arg_history(a, "history");
       auto question = arg_string(a, "question");
       return [context = std::move(context), history = std::move(history), question = std::move(question)] {
         return assistant::ask_ta(context, history, question);
       };
     }},
    {"start_oauth_server", RunsOn::UiThread,
     [](const Json&, CommandContext& c) -> BoundCommand {
       // The arguments are never read, so this entry cannot fail in decoding. The emitter is
       // captured by value, unlike the maps, so the closure keeps its own copy.
       return [emit = c.emit] { return oauth::start_oauth_server(emit); };
     }},
};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

// The result points into the constant table, so callers may keep it for the life of the process
// and must not free it. If two entries shared a name, the earlier one would be found.
const CommandSpec* find_command(std::string_view name) {
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                               [&](const CommandSpec& spec) { return spec.name == name; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

}  // namespace qlm::bridge
