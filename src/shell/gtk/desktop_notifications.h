#pragma once
// Desktop notifications from the page: the permission is granted up front to the program's own
// origins and refused to every other origin (a frame from elsewhere asking gets no). Each
// notification goes to the desktop's notification service with the program's name and icon and a
// "Join" action; a later one with the same tag replaces it. While one waits the window asks for
// attention (X11's urgency hint; under Wayland an activation request the compositor may show as
// such); activating it raises the window, with the activation token the service sent for the
// click, and tells the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace qlm::shell::gtk {

// Grants notifications to `own_origins` (as "scheme://host[:port]") before any page loads.
void grant_notifications(WebKitWebContext* context, const std::vector<std::string>& own_origins);

// `app_name` and `icon_name` (also the desktop entry's name) are what the service shows.
void attach_desktop_notifications(GtkWindow* window, WebKitWebView* view, const std::string& app_name,
                                  const std::string& icon_name);

}  // namespace qlm::shell::gtk
