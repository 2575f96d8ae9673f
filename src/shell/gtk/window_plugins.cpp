/*
 * Answers the page's plug-in commands directly against the GTK window and web view. attach stores
 * the widgets, the configuration and the event callback; run then builds a table from command name
 * to handler, looks the command up and calls its handler. Before attach every command gets an
 * error, and a name not in the table gives nullopt, which is distinct from a failure. Sizes and
 * positions are multiplied by the scale factor before they are returned.
 */
#include "shell/gtk/window_plugins.h"

#include <functional>
#include <map>

namespace qlm::shell::gtk {
namespace {

// A window that is not realized has no GdkWindow, and then no state counts as set.
bool has_state(GtkWidget* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

// Turns GTK's logical pixels into physical ones: 800 by 600 at scale 2 is answered as 1600 by
// 1200.
Json size_json(int width, int height, int scale) { return {{"width", width * scale}, {"height", height * scale}}; }

std::string current_theme() {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  // The theme name comes back as a newly allocated string, so it is copied and then freed.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  const std::string name = theme_name ? theme_name : "";
  g_free(theme_name);
  // A dark variant can be chosen by the preference or by the theme's name alone, as with
  // "Adwaita-dark".
  const bool dark = prefer_dark || name.ends_with("-dark") || name.ends_with(":dark");
  return dark ? "dark" : "light";
}

}  // namespace

void WindowPlugins::attach(GtkWidget* window, WebKitWebView* view, const WindowConfig& config, EmitEvent emit) {
  // The widgets are borrowed without taking a reference and must outlive the calls to run; the
  // configuration is copied.
  window_ = window;
  view_ = view;
  config_ = config;
  emit_ = std::move(emit);
}

// Events emitted by the page come back to the page's own listeners (the only window).
CommandResult WindowPlugins::emit_event(std::string_view command, const Json& args, bool to_this_window) {
  // The order of the tests matters: on a const Json, operator[] requires the key to exist, so
  // contains must come first.
  if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
    return CommandResult::error("invalid args `event` for command `" + std::string(command) + "`: expected a string");
  }
  // "emit" passes true; "emit_to" passes whether `target` equals this window's label, so a missing
  // target, read as null, does not match. An event for another target is dropped but still
  // answered with success. A missing payload is delivered as null.
  if (to_this_window) emit_(args["event"].get<std::string>(), args.value("payload", Json()));
  return CommandResult::ok();
}

std::optional<CommandResult> WindowPlugins::run(std::string_view command, const Json& args) {
  // Must precede the scale query below, which needs a real widget.
  if (window_ == nullptr) return CommandResult::error("The window is not open");
  GtkWindow* window = GTK_WINDOW(window_);
  const int scale = gtk_widget_get_scale_factor(window_);
  using Query = std::function<CommandResult()>;
  // Rebuilt on each call, because the handlers capture this call's locals and arguments by
  // reference; the table must not be kept beyond the call. Building it runs no handler, so only
  // the chosen command touches the window.
  const std::map<std::string_view, Query> queries = {
      {"plugin:app|name", [] { return CommandResult::ok("QLM Student"); }},
      {"plugin:app|version", [] { return CommandResult::ok(QLM_VERSION); }},
      {"plugin:app|identifier", [this] { return CommandResult::ok(config_.app_identifier); }},
      {"plugin:window|title", [&] { return CommandResult::ok(gtk_window_get_title(window) ?: ""); }},
      {"plugin:window|scale_factor", [&] { return CommandResult::ok(scale); }},
      {"plugin:window|inner_size",
       [&] {
         GtkAllocation a;
         // Measures the web view, not the window, so whatever else the window holds is left out.
         gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
         return CommandResult::ok(size_json(a.width, a.height, scale));
       }},
      {"plugin:window|outer_size",
       [&] {
         int w = 0, h = 0;
         gtk_window_get_size(window, &w, &h);
         return CommandResult::ok(size_json(w, h, scale));
       }},
      {"plugin:window|inner_position",
       [&] {
         int x = 0, y = 0;
         // Without a GdkWindow the position stays 0, 0.
         if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(view_))) gdk_window_get_origin(gdk, &x, &y);
         return CommandResult::ok(Json{{"x", x * scale}, {"y", y * scale}});
       }},
      {"plugin:window|outer_position",
       [&] {
         int x = 0, y = 0;
         gtk_window_get_position(window, &x, &y);
         return CommandResult::ok(Json{{"x", x * scale}, {"y", y * scale}});
       }},
      {"plugin:window|is_fullscreen", [&] { return CommandResult::ok(has_state(window_, GDK_WINDOW_STATE_FULLSCREEN)); }},
      {"plugin:window|is_minimized", [&] { return CommandResult::ok(has_state(window_, GDK_WINDOW_STATE_ICONIFIED)); }},
      {"plugin:window|is_maximized", [&] { return CommandResult::ok(has_state(window_, GDK_WINDOW_STATE_MAXIMIZED)); }},
      {"plugin:window|is_focused", [&] { return CommandResult::ok(bool(gtk_window_is_active(window))); }},
      {"plugin:window|is_decorated", [&] { return CommandResult::ok(bool(gtk_window_get_decorated(window))); }},
      {"plugin:window|is_resizable", [&] { return CommandResult::ok(bool(gtk_window_get_resizable(window))); }},
      {"plugin:window|is_maximizable", [&] { return CommandResult::ok(bool(gtk_window_get_resizable(window))); }},
      {"plugin:window|is_minimizable", [] { return CommandResult::ok(true); }},
      {"plugin:window|is_closable", [&] { return CommandResult::ok(bool(gtk_window_get_deletable(window))); }},
      {"plugin:window|is_visible", [&] { return CommandResult::ok(bool(gtk_widget_get_visible(window_))); }},
      {"plugin:window|is_enabled", [&] { return CommandResult::ok(bool(gtk_widget_get_sensitive(window_))); }},
      {"plugin:window|theme", [] { return CommandResult::ok(current_theme()); }},
      {"plugin:window|toggle_maximize",
       [&] {
         if (has_state(window_, GDK_WINDOW_STATE_MAXIMIZED)) {
           gtk_window_unmaximize(window);
         } else {
           gtk_window_maximize(window);
         }
         return CommandResult::ok();
       }},
      {"plugin:webview|internal_toggle_devtools",
       [&] {
         WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
         // The inspector has a web view of its own only while it is open, so null here means
         // closed.
         if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
           webkit_web_inspector_close(inspector);
         } else {
           webkit_web_inspector_show(inspector);
         }
         return CommandResult::ok();
       }},
      {"plugin:event|emit", [&] { return emit_event(command, args, /*to_this_window=*/true); }},
      {"plugin:event|emit_to",
       [&] { return emit_event(command, args, args.value("target", Json()) == Json(config_.label)); }},
  };
  const auto it = queries.find(command);
  // nullopt says the command is not one of these, leaving the answer to the caller.
  if (it == queries.end()) return std::nullopt;
  return it->second();
}

}  // namespace qlm::shell::gtk
