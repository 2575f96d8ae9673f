#include "commands/pty/pty_commands.h"

#include "commands/pty/pty_interrupt.h"
#include "commands/pty/pty_output.h"

#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace qlm::pty {
namespace {

// How long the first read_pty that finds the shell ended waits for the reader thread to reach
// the end of the stream, so the shell's last output is answered together with its status.
constexpr std::chrono::milliseconds kExitDrain(250);

CommandResult not_found(uint32_t id) { return CommandResult::error("PTY session " + std::to_string(id) + " not found"); }

// Ends the session's shell and everything it started in its terminal; "" or the error text.
// A shell that already ended is only collected, never signalled. When its status cannot be
// told it is ended all the same, so that no process or zombie is left behind.
std::string end_shell(PtySession& session) {
  std::string error;
  auto status = session.child->try_wait();
  if (!status) error = status.error_text();
  if (!status || status.value().running) {
    const Outcome<void> terminated = session.child->terminate();
    if (error.empty() && !terminated) error = terminated.error_text();
  }
  return error;
}

}  // namespace

std::string pty_exit_text(const os::PtyExit& exit) {
  switch (exit.kind) {
    case os::PtyExit::Kind::Code:
      return exit.value == 0 ? "Success" : "Exited with code " + std::to_string(exit.value);
    case os::PtyExit::Kind::Signal:
      return "Terminated by signal " + std::to_string(exit.value) +
             (exit.signal_name.empty() ? "" : " (" + exit.signal_name + ")");
    case os::PtyExit::Kind::Unknown:
      break;
  }
  return "Exited (status unavailable)";
}

CommandResult spawn_pty(PtyMap& map, uint16_t cols, uint16_t rows) {
  // Opening the terminal and starting the shell happen without the registry lock.
  auto pair = os::open_pty(os::PtySize{rows, cols});
  if (!pair) return CommandResult::error("Failed to open PTY: " + pair.error_text());
  const std::string shell = os::pty_default_shell();
  auto child = pair.value().slave->spawn_shell(shell);
  if (!child) return CommandResult::error("Failed to spawn shell `" + shell + "`: " + child.error_text());
  pair.value().slave.reset();  // the shell holds the terminal side now

  // From here on a failure releases the partly built session: the child handle ends and
  // collects the shell, the output share stops the reader thread.
  const uint32_t id = NEXT_PTY_ID.fetch_add(1);
  PtySession session;
  session.child = std::move(child.value());
  session.master = std::move(pair.value().master);

  auto reader = session.master->clone_reader();
  if (!reader) return CommandResult::error(reader.error_text());
  auto buffer = std::make_shared<PtyOutput>();
  session.output = PtyOutputShare(buffer, reader.value());
  try {
    start_pty_output_reader(reader.value(), buffer);
  } catch (const std::exception& e) {
    return CommandResult::error(e.what());
  }

  auto writer = session.master->take_writer();
  if (!writer) return CommandResult::error(writer.error_text());
  std::shared_ptr<os::PtyWriter> input_writer = std::move(writer.value());
  auto input = std::make_shared<PtyInput>();
  // The writer holds the output buffer only weakly: once the session is released there is
  // nothing left to discard.
  input->discard_output = [weak = std::weak_ptr<PtyOutput>(buffer)] {
    if (const auto output = weak.lock()) discard_pty_output(*output);
  };
  session.input = PtyInputShare(input, input_writer);
  try {
    start_pty_input_writer(input_writer, input);
  } catch (const std::exception& e) {
    return CommandResult::error(e.what());
  }

  {
    std::lock_guard lock(map.mutex);
    map.sessions.insert_or_assign(id, std::move(session));
  }
  return CommandResult::ok(id);
}

CommandResult read_pty(PtyMap& map, uint32_t id) {
  std::lock_guard lock(map.mutex);
  auto it = map.sessions.find(id);
  if (it == map.sessions.end()) return not_found(id);
  PtySession& session = it->second;
  bool just_ended = false;
  if (!session.status_message) {
    auto status = session.child->try_wait();
    if (!status) return CommandResult::error(status.error_text());
    if (!status.value().running) {
      session.status_message = pty_exit_text(status.value().exit);
      just_ended = true;
    }
  }
  PtyOutputTaken output = take_pty_output(*session.output.buffer(), just_ended ? kExitDrain : std::chrono::milliseconds(0));
  Json result = Json::object();
  result["output"] = std::move(output.text);
  result["discards"] = output.discards;
  result["running"] = !session.status_message.has_value();
  result["statusMessage"] = session.status_message ? Json(*session.status_message) : Json(nullptr);
  return CommandResult::ok(std::move(result));
}

CommandResult write_pty(PtyMap& map, uint32_t id, const std::string& data) {
  std::lock_guard lock(map.mutex);
  auto it = map.sessions.find(id);
  if (it == map.sessions.end()) return CommandResult::ok();
  PtySession& session = it->second;
  // An interrupt key makes the terminal discard the output it holds; what the session holds is
  // discarded alike: at once, so no read answers it any more, and again by the writer just
  // before the key goes in, for what the reader took in meanwhile. Nothing written after the
  // interrupt is lost.
  const bool interrupts = input_discards_output(session.master->interrupt_keys(), data, session.literal_next_pending);
  if (interrupts) discard_pty_output(*session.output.buffer());
  // Queued behind earlier input and written by the session's input writer thread: the UI
  // thread never waits for a program to read its input.
  const std::string failure = session.input.queue(data, interrupts);
  if (!failure.empty()) return CommandResult::error(failure);
  return CommandResult::ok();
}

CommandResult resize_pty(PtyMap& map, uint32_t id, uint16_t cols, uint16_t rows) {
  std::lock_guard lock(map.mutex);
  auto it = map.sessions.find(id);
  if (it == map.sessions.end()) return CommandResult::ok();
  const Outcome<void> resized = it->second.master->resize(os::PtySize{rows, cols});
  if (!resized) return CommandResult::error(resized.error_text());
  return CommandResult::ok();
}

CommandResult kill_pty(PtyMap& map, uint32_t id) {
  std::lock_guard lock(map.mutex);
  auto node = map.sessions.extract(id);
  if (node.empty()) return CommandResult::ok();
  const std::string error = end_shell(node.mapped());
  // `node` releases the session (writer, terminal, output share, child) before the lock goes.
  if (!error.empty()) return CommandResult::error(error);
  return CommandResult::ok();
}

std::size_t end_pty_sessions(PtyMap& map) {
  std::unordered_map<uint32_t, PtySession> ended;
  {
    std::lock_guard lock(map.mutex);
    ended.swap(map.sessions);
  }
  // Out of the registry, nobody else can reach them: the shells are ended without the lock.
  for (auto& [id, session] : ended) end_shell(session);
  return ended.size();
}

CommandResult get_pty_cwd(PtyMap& map, uint32_t id) {
  std::lock_guard lock(map.mutex);
  auto it = map.sessions.find(id);
  if (it == map.sessions.end()) return not_found(id);
  // Collect a shell that has ended, so its process id is never read once it could be reused;
  // read_pty reports the ended shell's status as usual.
  [[maybe_unused]] auto status = it->second.child->try_wait();
  const auto pid = it->second.child->pid();
  if (!pid) return CommandResult::error("No PID available");
  auto cwd = os::pty_process_cwd(*pid);
  if (!cwd) return CommandResult::error(cwd.error_text());
  return CommandResult::ok(std::move(cwd.value()));
}

}  // namespace qlm::pty
