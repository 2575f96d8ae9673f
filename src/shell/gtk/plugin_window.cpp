/*
 * Answers window queries by reading GTK and GDK state at the moment of the call; nothing is
 * cached. Sizes and positions are in GTK's logical pixels, and scale_factor is there for callers
 * that need physical ones. "Inner" values come from the web view's widget, "outer" values from the
 * window.
 */
#include "shell/gtk/plugin_window.h"

#include "shell/gtk/inspector.h"

namespace qlm::shell::gtk {
namespace {

bool has_state(GtkWidget* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  // The GdkWindow exists only once the widget is realized; before that each state counts as not
  // set.
  return gdk != nullptr && (gdk_window_get_state(gdk) & flag) != 0;
}

}  // namespace

std::string GtkPluginWindow::title() const {
  const char* title = gtk_window_get_title(gtk_window());
  return title ? title : "";
}

int GtkPluginWindow::scale_factor() const { return gtk_widget_get_scale_factor(window_); }

WindowSize GtkPluginWindow::inner_size() const {
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
  return {a.width, a.height};
}

WindowSize GtkPluginWindow::outer_size() const {
  int w = 0, h = 0;
  gtk_window_get_size(gtk_window(), &w, &h);
  return {w, h};
}

WindowPoint GtkPluginWindow::inner_position() const {
  int x = 0, y = 0;
  // gdk_window_get_origin gives root-window coordinates. An unrealized view has no GdkWindow and
  // reports 0, 0.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(view_))) gdk_window_get_origin(gdk, &x, &y);
  return {x, y};
}

WindowPoint GtkPluginWindow::outer_position() const {
  int x = 0, y = 0;
  gtk_window_get_position(gtk_window(), &x, &y);
  return {x, y};
}

bool GtkPluginWindow::has(WindowFlag flag) const {
  switch (flag) {
    case WindowFlag::Fullscreen:
      return has_state(window_, GDK_WINDOW_STATE_FULLSCREEN);
    case WindowFlag::Minimized:
      return has_state(window_, GDK_WINDOW_STATE_ICONIFIED);
    case WindowFlag::Maximized:
      return has_state(window_, GDK_WINDOW_STATE_MAXIMIZED);
    case WindowFlag::Focused:
      return gtk_window_is_active(gtk_window());
    case WindowFlag::Decorated:
      return gtk_window_get_decorated(gtk_window());
    case WindowFlag::Resizable:
      return gtk_window_get_resizable(gtk_window());
    case WindowFlag::Closable:
      return gtk_window_get_deletable(gtk_window());
    case WindowFlag::Visible:
      return gtk_widget_get_visible(window_);
    case WindowFlag::Enabled:
      return gtk_widget_get_sensitive(window_);
  }
  // Only a value outside the enumerators gets here, as each case returns.
  return false;
}

std::string GtkPluginWindow::theme() const {
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  // g_object_get hands out a newly allocated copy of the theme name, which is why it is freed
  // after being copied into `name`.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  const std::string name = theme_name ? theme_name : "";
  g_free(theme_name);
  // Either sign is enough: "Adwaita-dark" is dark even when the preference is off, and "Adwaita"
  // is dark when the preference is on.
  const bool dark = prefer_dark || name.ends_with("-dark") || name.ends_with(":dark");
  return dark ? "dark" : "light";
}

void GtkPluginWindow::toggle_maximize() {
  // Decided by the state GDK last reported. The window manager carries out the change later, so
  // is-maximized may still give the old answer right after this call.
  if (has_state(window_, GDK_WINDOW_STATE_MAXIMIZED)) {
    gtk_window_unmaximize(gtk_window());
  } else {
    gtk_window_maximize(gtk_window());
  }
}

void GtkPluginWindow::toggle_devtools() { toggle_inspector(view_); }

}  // namespace qlm::shell::gtk
