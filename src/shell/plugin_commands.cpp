/*
 * Keeps the plug-in commands in one static table of name, handler and grant, which serves both
 * purposes: WindowPluginCommands::run finds the handler by name, and plugin_permissions derives
 * the permission entries from the same rows. A command added to the table is therefore both
 * runnable and permitted. Handlers hold no state; each gets the window, application details, label
 * and event callback through a PluginCall made for that one call.
 */
#include "shell/plugin_commands.h"

#include <algorithm>

namespace qlm::shell {
namespace {

// PluginWindow reports logical pixels and the page is given physical ones: 800 by 600 at scale 2
// becomes 1600 by 1200.
Json physical_size(const PluginCall& call, WindowSize size) {
  const int scale = call.window.scale_factor();
  return {{"width", size.width * scale}, {"height", size.height * scale}};
}

// Scaled like sizes, so that the page can combine the two; a point at 10, 20 on a scale of 2
// becomes 20, 40.
Json physical_point(const PluginCall& call, WindowPoint point) {
  const int scale = call.window.scale_factor();
  return {{"x", point.x * scale}, {"y", point.y * scale}};
}

// The flag is a template argument, so each instance is a plain function with the signature the
// table needs and no capture.
template <WindowFlag flag>
CommandResult flag_answer(const PluginCall& call) {
  return CommandResult::ok(call.window.has(flag));
}

// Events emitted by the page come back to the page's own listeners (the only window).
CommandResult emit_event(const PluginCall& call, bool to_this_window) {
  const Json& args = call.args;
  // Checked from the outside in: `contains` guards the indexing, since operator[] on a const Json
  // requires the key to exist.
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
    return CommandResult::error("invalid args `event` for command `" + std::string(call.command) +
                                "`: expected a string");
  }
  // With false the event is dropped, yet the page still gets a success. A missing payload is
  // passed on as null.
  if (to_this_window) call.emit(args["event"].get<std::string>(), args.value("payload", Json()));
  return CommandResult::ok();
}

constexpr PluginGrant kMain = PluginGrant::MainWindowOwnContent;

// Names must be unique, because run takes the first match and a later duplicate would never be
// reached. In "emit_to" a missing target reads as null, which does not equal the label, so nothing
// is emitted.
const PluginCommand kPluginCommands[] = {
    {"plugin:app|name", [](const PluginCall& c) { return CommandResult::ok(c.app.name); }, kMain},
    {"plugin:app|version", [](const PluginCall& c) { return CommandResult::ok(c.app.version); }, kMain},
    {"plugin:app|identifier", [](const PluginCall& c) { return CommandResult::ok(c.app.identifier); }, kMain},
    {"plugin:event|emit", [](const PluginCall& c) { return emit_event(c, /*to_this_window=*/true); }, kMain},
    {"plugin:event|emit_to",
     [](const PluginCall& c) { return emit_event(c, c.args.value("target", Json()) == Json(c.window_label)); },
     kMain},
    {"plugin:window|title", [](const PluginCall& c) { return CommandResult::ok(c.window.title()); }, kMain},
    {"plugin:window|scale_factor", [](const PluginCall& c) { return CommandResult::ok(c.window.scale_factor()); },
     kMain},
    {"plugin:window|inner_size",
     [](const PluginCall& c) { return CommandResult::ok(physical_size(c, c.window.inner_size())); }, kMain},
    {"plugin:window|outer_size",
     [](const PluginCall& c) { return CommandResult::ok(physical_size(c, c.window.outer_size())); }, kMain},
    {"plugin:window|inner_position",
     [](const PluginCall& c) { return CommandResult::ok(physical_point(c, c.window.inner_position())); }, kMain},
    {"plugin:window|outer_position",
     [](const PluginCall& c) { return CommandResult::ok(physical_point(c, c.window.outer_position())); }, kMain},
    {"plugin:window|is_fullscreen", flag_answer<WindowFlag::Fullscreen>, kMain},
    {"plugin:window|is_minimized", flag_answer<WindowFlag::Minimized>, kMain},
    {"plugin:window|is_maximized", flag_answer<WindowFlag::Maximized>, kMain},
    {"plugin:window|is_focused", flag_answer<WindowFlag::Focused>, kMain},
    {"plugin:window|is_decorated", flag_answer<WindowFlag::Decorated>, kMain},
    {"plugin:window|is_resizable", flag_answer<WindowFlag::Resizable>, kMain},
    // A window that can be resized can be maximized.
    {"plugin:window|is_maximizable", flag_answer<WindowFlag::Resizable>, kMain},
    {"plugin:window|is_minimizable", [](const PluginCall&) { return CommandResult::ok(true); }, kMain},
    {"plugin:window|is_closable", flag_answer<WindowFlag::Closable>, kMain},
    {"plugin:window|is_visible", flag_answer<WindowFlag::Visible>, kMain},
    {"plugin:window|is_enabled", flag_answer<WindowFlag::Enabled>, kMain},
    {"plugin:window|theme", [](const PluginCall& c) { return CommandResult::ok(c.window.theme()); }, kMain},
    {"plugin:window|toggle_maximize",
     [](const PluginCall& c) {
       c.window.toggle_maximize();
       return CommandResult::ok();
     },
     kMain},
    {"plugin:webview|internal_toggle_devtools",
     [](const PluginCall& c) {
       c.window.toggle_devtools();
       return CommandResult::ok();
     },
     kMain},
};

// The switch has no default, so a compiler can warn when a new PluginGrant value is not handled.
// Until it gets a case of its own, such a value would fall through to the main window's grant.
bridge::Grant grant_of(PluginGrant grant) {
  switch (grant) {
    case PluginGrant::MainWindowOwnContent:
      break;
  }
  return bridge::Grant{true, {std::string(bridge::kMainWindowLabel)}};
}

}  // namespace

// The span views the static table, so it stays valid for the whole run of the program.
std::span<const PluginCommand> plugin_command_table() { return kPluginCommands; }

bridge::PermissionTable plugin_permissions() {
  std::vector<bridge::PermissionEntry> allowed;
  for (const PluginCommand& command : kPluginCommands) {
    // One entry per row, holding a single grant; the name is copied into a string the entry owns.
    allowed.push_back({std::string(command.name), {grant_of(command.grant)}});
  }
  return bridge::PermissionTable({}, std::move(allowed));
}

void WindowPluginCommands::attach(PluginWindow* window, AppInfo app, std::string window_label, EmitEvent emit) {
  // Only the pointer is kept, so the window object must outlive the calls to run; the other
  // arguments are moved into members.
  window_ = window;
  app_ = std::move(app);
  window_label_ = std::move(window_label);
  emit_ = std::move(emit);
}

std::optional<CommandResult> WindowPluginCommands::run(std::string_view command, const Json& args) {
  // Comes before the lookup, so even an unknown command gets this error while no window is
  // attached. It also guards the dereference of window_ below.
  if (window_ == nullptr) return CommandResult::error("The window is not open");
  const auto it = std::find_if(std::begin(kPluginCommands), std::end(kPluginCommands),
                               [&](const PluginCommand& entry) { return entry.name == command; });
  // nullopt marks a command that is not in the table, as opposed to one that ran and failed.
  if (it == std::end(kPluginCommands)) return std::nullopt;
  return it->answer(PluginCall{command, args, *window_, app_, window_label_, emit_});
}

}  // namespace qlm::shell
