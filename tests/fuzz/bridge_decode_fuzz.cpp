// Fuzz target: any JSON, as arguments of every command, must decode or be refused with a
// text — never crash or hang. Commands with no side effects on empty registries also run.
//
// Build and run with scripts/fuzz.sh (clang's libFuzzer).

#include "bridge/arguments.h"
#include "bridge/command_table.h"
#include "commands/process/process_map.h"
#include "commands/pty/pty_map.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace qlm;

namespace {

// Commands that only look up ids: safe to run while the registries are empty.
const std::set<std::string_view> kSafeToRun = {"read_pty", "write_pty", "resize_pty", "kill_pty", "get_pty_cwd",
                                               "kill_process", "is_process_running"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json args = Json::parse(data, data + size, nullptr, false);
  if (args.is_discarded()) return 0;
  static pty::PtyMap ptys;
  static process::ProcessMap processes;
  bridge::CommandContext context{ptys, processes, [](const std::string&, const Json&) {}};
  for (const auto& spec : bridge::command_table()) {
    try {
      auto bound = spec.prepare(args, context);
      if (kSafeToRun.contains(spec.name)) {
        const CommandResult result = bound();
        if (!result.is_ok() && result.error_text().empty()) std::abort();  // every failure has a text
      }
    } catch (const bridge::ArgumentError& error) {
      if (bridge::argument_error_text(std::string(spec.name), error).empty()) std::abort();
    }
  }
  return 0;
}
