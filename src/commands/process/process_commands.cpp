/*
 * Runs a program to completion and answers its output, or starts one in the background under its
 * process id, the key by which kill_process and is_process_running find it again. Starting happens
 * before the map's lock is taken; later work on a registered child holds it.
 */
#include "commands/process/process_commands.h"

#include "commands/process/output_lines.h"
#include "os/process.h"

namespace qlm::process {

CommandResult run_command(const std::string& program, const std::vector<std::string>& args) {
  const Outcome<os::CapturedRun> outcome = os::run_captured(program, args);
  if (!outcome) return CommandResult::error("Failed to run " + program + ": " + outcome.error_text());
  // Exit code 0 answers standard output alone, another code standard error alone.
  if (outcome.value().exit_code == 0) return CommandResult::ok(collect_lines(outcome.value().standard_output));
  return CommandResult::error(collect_lines(outcome.value().standard_error));
}

CommandResult spawn_process(ProcessMap& map, const std::string& program, const std::vector<std::string>& args) {
  Outcome<os::ChildProcess> outcome = os::spawn_background(program, args);
  if (!outcome) return CommandResult::error("Failed to spawn " + program + ": " + outcome.error_text());
  // Read before the move below gives the handle to the map.
  const uint32_t pid = outcome.value().id();
  std::lock_guard lock(map.mutex);
  map.children.insert_or_assign(pid, std::move(outcome.value()));
  return CommandResult::ok(pid);
}

CommandResult kill_process(ProcessMap& map, uint32_t pid) {
  std::lock_guard lock(map.mutex);
  auto entry = map.children.extract(pid);
  // An id not in the map counts as success, so a repeated kill succeeds too.
  if (entry.empty()) return CommandResult::ok();
  const Outcome<void> terminated = entry.mapped().terminate();
  // Runs even when terminate failed: the entry has left the map, so no later call can reach it.
  std::move(entry.mapped()).release_and_reap();
  if (!terminated) return CommandResult::error(terminated.error_text());
  return CommandResult::ok();
}

CommandResult is_process_running(ProcessMap& map, uint32_t pid) {
  std::lock_guard lock(map.mutex);
  auto entry = map.children.find(pid);
  return CommandResult::ok(entry != map.children.end() && !entry->second.has_exited());
}

}  // namespace qlm::process
