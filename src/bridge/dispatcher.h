#pragma once
// Handles one call from the page: checks the key, the caller and the permissions, decodes
// the arguments and runs the command on the UI thread or a worker, then answers once.

#include "bridge/command_table.h"
#include "bridge/executor.h"
#include "bridge/permissions.h"
#include "common/result.h"

#include <functional>
#include <optional>
#include <string>

namespace qlm::bridge {

struct Call {
  std::string key;
  std::string command;
  Json args;
  std::string window_label;
  bool from_app_origin = false;  // the calling content is served from the app's own origin
};

// Answers a call exactly once, on the UI thread.
using Responder = std::function<void(CommandResult)>;

// The window shell's own operations offered as plug-in commands (run on the UI thread).
class PluginCommands {
 public:
  virtual ~PluginCommands() = default;
  // nullopt when the command is not one this host implements.
  virtual std::optional<CommandResult> run(std::string_view command, const Json& args) = 0;
};

class Dispatcher {
 public:
  Dispatcher(std::string bridge_key, CommandContext context, PermissionTable permissions, Executor& executor,
             PluginCommands* plugins)
      : key_(std::move(bridge_key)),
        context_(std::move(context)),
        permissions_(std::move(permissions)),
        executor_(executor),
        plugins_(plugins) {}

  // Called on the UI thread. UI-thread commands have answered when this returns.
  void handle(const Call& call, Responder respond);

 private:
  std::string key_;
  CommandContext context_;
  PermissionTable permissions_;
  Executor& executor_;
  PluginCommands* plugins_;
};

std::string refused_key_text();
std::string not_allowed_text(const std::string& command);
std::string not_found_text(const std::string& command);

}  // namespace qlm::bridge
