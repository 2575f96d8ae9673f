/*
 * Turns one page call into one answer. The bridge key is compared before anything else, then the
 * command name picks one of two routes. Names with the plug-in prefix must pass the permission
 * table and run at once through the plug-in object. Other names need the app's own origin, are
 * looked up in the command table and have their arguments decoded before anything runs. The
 * prepared command then runs in place or on a worker, whose result is posted back to the UI thread
 * for the responder.
 */
#include "bridge/dispatcher.h"

#include "bridge/arguments.h"

#include <exception>

namespace qlm::bridge {
namespace {

// A command that throws must still answer, and must never take the host down.
CommandResult run_guarded(const BoundCommand& command) {
  try {
    return command();
  } catch (const std::exception& e) {
    return CommandResult::error(std::string("Internal error: ") + e.what());
  } catch (...) {
    return CommandResult::error("Internal error");
  }
}

}  // namespace

std::string refused_key_text() { return "Refused: the call did not carry this window's bridge key"; }
std::string not_allowed_text(const std::string& command) { return "Command " + command + " not allowed"; }
std::string not_found_text(const std::string& command) { return "Command " + command + " not found"; }

void Dispatcher::handle(const Call& call, Responder respond) {
  if (call.key != key_) return respond(CommandResult::error(refused_key_text()));

  if (is_plugin_command(call.command)) {
    if (!permissions_.allows(call.command, call.window_label, call.from_app_origin)) {
      return respond(CommandResult::error(not_allowed_text(call.command)));
    }
    // Without a plug-in object a permitted command is answered as not found, just like one the
    // host does not implement.
    auto answer = plugins_ ? plugins_->run(call.command, call.args) : std::nullopt;
    return respond(answer ? std::move(*answer) : CommandResult::error(not_found_text(call.command)));
  }

  if (!call.from_app_origin) return respond(CommandResult::error(not_allowed_text(call.command)));

  const CommandSpec* spec = find_command(call.command);
  if (spec == nullptr) return respond(CommandResult::error(not_found_text(call.command)));

  BoundCommand command;
  try {
    command = spec->prepare(call.args, context_);
  } catch (const ArgumentError& error) {
    return respond(CommandResult::error(argument_error_text(call.command, error)));
  }

  if (spec->runs == RunsOn::UiThread) return respond(run_guarded(command));

  // The task reaches executor_ through this after handle has returned, so the dispatcher must
  // outlive its queued work.
  executor_.run_on_worker([this, command = std::move(command), respond = std::move(respond)]() mutable {
    auto result = run_guarded(command);
    executor_.post_to_ui([respond = std::move(respond), result = std::move(result)]() mutable {
      respond(std::move(result));
    });
  });
}

}  // namespace qlm::bridge
