#include "shell/gtk/desktop_notifications.h"

#include <gio/gio.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <map>

namespace qlm::shell::gtk {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// The notifications the service holds for the page, by the service's id. Lives as long as the
// window, which is the process's life.
struct Notifications {
  GtkWindow* window = nullptr;
  std::string app_name;
  std::string icon_name;
  GDBusConnection* bus = nullptr;
  std::map<guint32, WebKitNotification*> shown;  // each holds a reference
  std::map<std::string, guint32> by_tag;
  // The activation token the service sent for a notification just before its action.
  std::map<guint32, std::string> tokens;
};

// X11 has the urgency hint, which the window manager shows until the window is activated.
// Wayland has none: GTK asks the compositor to activate the window (xdg-activation) with a
// token that no input of the student's started, which desktops that prevent focus stealing
// show as the window wanting attention instead of raising it.
void ask_for_attention(GtkWindow* window) {
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)))) {
    gtk_window_present(window);
    return;
  }
#endif
  gtk_window_set_urgency_hint(window, TRUE);
}

// Raises the window for the student's click on a notification. The service's activation token
// (an xdg-activation token under Wayland, a startup id under X11) says the click was theirs, so
// the compositor lets the window come forward.
void present_for(Notifications* self, guint32 id) {
  if (auto token = self->tokens.find(id); token != self->tokens.end()) {
    gtk_window_set_startup_id(self->window, token->second.c_str());
    self->tokens.erase(token);
  }
  gtk_window_present(self->window);
}

void forget(Notifications* self, guint32 id) {
  auto it = self->shown.find(id);
  if (it == self->shown.end()) return;
  g_object_unref(it->second);
  self->shown.erase(it);
  self->tokens.erase(id);
  for (auto tag = self->by_tag.begin(); tag != self->by_tag.end();) {
    tag = tag->second == id ? self->by_tag.erase(tag) : std::next(tag);
  }
}

void on_service_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                       GVariant* parameters, gpointer data) {
  auto* self = static_cast<Notifications*>(data);
  guint32 id = 0;
  if (g_strcmp0(signal, "ActivationToken") == 0) {
    const gchar* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    if (self->shown.count(id) != 0 && token != nullptr && *token != '\0') self->tokens[id] = token;
  } else if (g_strcmp0(signal, "ActionInvoked") == 0) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto it = self->shown.find(id);
    if (it == self->shown.end()) return;
    present_for(self, id);
    webkit_notification_clicked(it->second);
  } else if (g_strcmp0(signal, "NotificationClosed") == 0) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    forget(self, id);
  }
}

bool connect_bus(Notifications* self) {
  if (self->bus != nullptr) return true;
  self->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (self->bus == nullptr) return false;
  g_dbus_connection_signal_subscribe(self->bus, kService, kService, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_service_signal, self, nullptr);
  return true;
}

// The page closed the notification (or the engine did, for a reload): take it off the desktop.
// Its tag keeps the id: the engine closes a notification just before showing the next one with
// the same tag, which then takes its place on the desktop instead of adding another.
void on_page_closed(WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<Notifications*>(data);
  for (auto it = self->shown.begin(); it != self->shown.end(); ++it) {
    if (it->second != notification) continue;
    const guint32 id = it->first;
    g_object_unref(it->second);
    self->shown.erase(it);
    self->tokens.erase(id);
    g_dbus_connection_call(self->bus, kService, kPath, kService, "CloseNotification", g_variant_new("(u)", id), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    return;
  }
}

struct PendingShow {
  Notifications* self;
  WebKitNotification* notification;  // referenced
  std::string tag;
};

void on_notify_answered(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingShow*>(data);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (reply != nullptr) {
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    auto& self = *pending->self;
    if (auto it = self.shown.find(id); it != self.shown.end()) {
      g_object_unref(it->second);
      self.shown.erase(it);
    }
    self.shown[id] = WEBKIT_NOTIFICATION(g_object_ref(pending->notification));
    if (!pending->tag.empty()) self.by_tag[pending->tag] = id;
    g_signal_connect(pending->notification, "closed", G_CALLBACK(on_page_closed), pending->self);
  }
  g_object_unref(pending->notification);
  delete pending;
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
  auto* self = static_cast<Notifications*>(data);
  if (!connect_bus(self)) return FALSE;  // no session bus: leave it to the engine
  if (!gtk_window_is_active(self->window)) ask_for_attention(self->window);

  const gchar* tag = webkit_notification_get_tag(notification);
  guint32 replaces = 0;
  if (tag != nullptr && *tag != '\0') {
    if (auto it = self->by_tag.find(tag); it != self->by_tag.end()) replaces = it->second;
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Join");
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(self->icon_name.c_str()));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", self->app_name.c_str(), replaces, self->icon_name.c_str(), title ? title : "",
                    body ? body : "", &actions, &hints, -1);
  auto* pending = new PendingShow{self, WEBKIT_NOTIFICATION(g_object_ref(notification)), tag ? tag : ""};
  g_dbus_connection_call(self->bus, kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_notify_answered, pending);
  return TRUE;
}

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

void attach_desktop_notifications(GtkWindow* window, WebKitWebView* view, const std::string& app_name,
                                  const std::string& icon_name) {
  auto* self = new Notifications{window, app_name, icon_name, nullptr, {}, {}, {}};  // lives for the process
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), self);
  g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), nullptr);
}

}  // namespace qlm::shell::gtk
