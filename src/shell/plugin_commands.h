#pragma once
// The window shell's own operations offered to the page as plug-in commands, in one table:
// each command's name, what answers it and to whom it is granted. The permission table and
// the lookup of a call's handler both come from that table. Read-only application, window and
// web-view queries, the maximize and developer-tools toggles, and events; nothing that moves,
// resizes, closes or retitles the window, creates windows, or reaches files or programs.

#include "bridge/dispatcher.h"
#include "bridge/permissions.h"
#include "common/events.h"
#include "common/result.h"

#include <span>
#include <string>
#include <string_view>

namespace qlm::shell {

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct WindowPoint {
  int x = 0;
  int y = 0;
};

enum class WindowFlag { Fullscreen, Minimized, Maximized, Focused, Decorated, Resizable, Closable, Visible, Enabled };

// What the plug-in commands ask of the open window. Sizes and positions are in the toolkit's
// logical pixels; the commands answer physical ones.
class PluginWindow {
 public:
  virtual ~PluginWindow() = default;
  virtual std::string title() const = 0;
  virtual int scale_factor() const = 0;
  virtual WindowSize inner_size() const = 0;
  virtual WindowSize outer_size() const = 0;
  virtual WindowPoint inner_position() const = 0;
  virtual WindowPoint outer_position() const = 0;
  virtual bool has(WindowFlag flag) const = 0;
  virtual std::string theme() const = 0;  // "dark" or "light"
  virtual void toggle_maximize() = 0;
  virtual void toggle_devtools() = 0;
};

// The application family's answers, from the build's settings.
struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// One plug-in call as its handler sees it.
struct PluginCall {
  std::string_view command;
  const Json& args;
  PluginWindow& window;
  const AppInfo& app;
  const std::string& window_label;
  const EmitEvent& emit;
};

// Who may call a plug-in command. Every one is granted to content of the app's own origin in
// the window "main"; nothing is granted to other windows or origins.
enum class PluginGrant { MainWindowOwnContent };

struct PluginCommand {
  std::string_view name;  // "plugin:<family>|<command>"
  CommandResult (*answer)(const PluginCall& call);
  PluginGrant grant;
};

std::span<const PluginCommand> plugin_command_table();

// The permission table the program ships with, derived from the plug-in table.
bridge::PermissionTable plugin_permissions();

// Runs the table's handlers against the window once it is attached.
class WindowPluginCommands : public bridge::PluginCommands {
 public:
  void attach(PluginWindow* window, AppInfo app, std::string window_label, EmitEvent emit);
  std::optional<CommandResult> run(std::string_view command, const Json& args) override;

 private:
  PluginWindow* window_ = nullptr;
  AppInfo app_;
  std::string window_label_;
  EmitEvent emit_;
};

}  // namespace qlm::shell
