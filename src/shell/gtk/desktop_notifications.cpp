#include "shell/gtk/desktop_notifications.h"

namespace qlm::shell::gtk {
namespace {

void on_initialize_permissions(WebKitWebContext* context, gpointer data) {
  const auto* origins = static_cast<const std::vector<std::string>*>(data);
  GList* allowed = nullptr;
  for (const auto& origin : *origins) {
    allowed = g_list_append(allowed, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

// The request carries no origin, but the program's own origins are granted before they could ask:
// a request that still arrives comes from somewhere else.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_deny(request);
  return TRUE;
}

void on_notification_clicked(WebKitNotification*, gpointer data) {
  gtk_window_present(GTK_WINDOW(data));
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  GtkWindow* window = GTK_WINDOW(data);
  g_signal_connect_object(notification, "clicked", G_CALLBACK(on_notification_clicked), window, G_CONNECT_DEFAULT);
  if (!gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, TRUE);
  return FALSE;  // the engine's own path shows it through the desktop's notification service
}

void on_active_changed(GtkWindow* window, GParamSpec*, gpointer) {
  if (gtk_window_is_active(window)) gtk_window_set_urgency_hint(window, FALSE);
}

}  // namespace

void grant_notifications(WebKitWebContext* context, const std::vector<std::string>& own_origins) {
  // Owned by the signal for the context's life, which is the process's.
  auto* origins = new std::vector<std::string>(own_origins);
  g_signal_connect_data(
      context, "initialize-notification-permissions", G_CALLBACK(on_initialize_permissions), origins,
      [](gpointer data, GClosure*) { delete static_cast<std::vector<std::string>*>(data); }, G_CONNECT_DEFAULT);
}

void attach_desktop_notifications(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), window);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), nullptr);
}

}  // namespace qlm::shell::gtk
