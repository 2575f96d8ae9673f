/*
 * Adapts a GTK window and its web view to the PluginWindow interface, so that the command code
 * needs no GTK types.
 */
#pragma once
// The GTK window and its web view as the plug-in commands see them.

#include "shell/plugin_commands.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qlm::shell::gtk {

class GtkPluginWindow : public PluginWindow {
 public:
  // Both pointers are borrowed: no reference is taken or released here, so the widgets must
  // outlive the use of this object.
  GtkPluginWindow(GtkWidget* window, WebKitWebView* view) : window_(window), view_(view) {}

  std::string title() const override;
  int scale_factor() const override;
  WindowSize inner_size() const override;
  WindowSize outer_size() const override;
  WindowPoint inner_position() const override;
  WindowPoint outer_position() const override;
  bool has(WindowFlag flag) const override;
  std::string theme() const override;
  void toggle_maximize() override;
  void toggle_devtools() override;

 private:
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }

  GtkWidget* window_;
  WebKitWebView* view_;
};

}  // namespace qlm::shell::gtk
