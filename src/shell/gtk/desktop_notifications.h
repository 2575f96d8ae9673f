#pragma once
// Desktop notifications from the page: the permission is granted up front to the program's own
// origins and refused to every other origin (a frame from elsewhere asking gets no); the web engine
// hands each notification to the desktop's notification service. While a notification waits the
// window asks for attention; activating the notification raises the window.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace qlm::shell::gtk {

// Grants notifications to `own_origins` (as "scheme://host[:port]") before any page loads.
void grant_notifications(WebKitWebContext* context, const std::vector<std::string>& own_origins);

// Refuses notification permission requests, raises `window` when a notification is activated and
// keeps its urgency hint from a notification shown while it is not active until it is activated.
void attach_desktop_notifications(GtkWindow* window, WebKitWebView* view);

}  // namespace qlm::shell::gtk
