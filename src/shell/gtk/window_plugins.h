#pragma once
// The window shell's own operations offered to the page as plug-in commands: application
// information, read-only window queries, the maximize and developer-tools toggles, events.

#include "bridge/dispatcher.h"
#include "common/events.h"
#include "shell/window_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qlm::shell::gtk {

class WindowPlugins : public bridge::PluginCommands {
 public:
  void attach(GtkWidget* window, WebKitWebView* view, const WindowConfig& config, EmitEvent emit);
  std::optional<CommandResult> run(std::string_view command, const Json& args) override;

 private:
  CommandResult emit_event(std::string_view command, const Json& args, bool to_this_window);

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WindowConfig config_;
  EmitEvent emit_;
};

}  // namespace qlm::shell::gtk
