/*
 * Turns one posted script message into one dispatcher call, and that call's result into the
 * message's reply. attach stores its borrowed pointers before it connects on_message, which reads
 * them through the signal data. on_message parses the text as JSON, builds the call and gives the
 * dispatcher a callback with its own references, so the answer may come after on_message has
 * returned.
 */
#include "shell/gtk/bridge_transport.h"

#include "shell/gtk/jsc_json.h"

#include "shell/gtk/bridge_scripts.h"

#include <stdexcept>

namespace qlm::shell::gtk {

void BridgeTransport::attach(WebKitUserContentManager* manager, bridge::Dispatcher& dispatcher,
                             const content::NavigationPolicy& navigation, std::string window_label,
                             WebKitWebView* const* view) {
  dispatcher_ = &dispatcher;
  navigation_ = &navigation;
  window_label_ = std::move(window_label);
  view_ = view;
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                              kBridgeWorld)) {
    throw std::runtime_error("the bridge's message handler could not be registered");
  }
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(&BridgeTransport::on_message), this);
}

gboolean BridgeTransport::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* self = static_cast<BridgeTransport*>(data);
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* raw = jsc_value_to_string(value);
    text = raw ? raw : "";
    g_free(raw);
  }
  // With exceptions switched off, bad JSON gives a discarded value instead of throwing through
  // GLib's C code. A message that is not a string leaves the text empty, which is discarded in the
  // same way.
  const Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object() || !message.contains("key") || !message["key"].is_string() ||
      !message.contains("cmd") || !message["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "Malformed bridge call");
    return TRUE;
  }
  // view_ points at the host's own pointer and is followed at each call, because attach runs
  // before the web view exists. A view with no address counts as not being the app.
  const char* uri = webkit_web_view_get_uri(*self->view_);
  bridge::Call call{message["key"].get<std::string>(), message["cmd"].get<std::string>(),
                    message.value("args", Json::object()), self->window_label_,
                    uri != nullptr && self->navigation_->is_app_uri(uri)};

  // The callback below owns these two references and drops them once it has replied.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  self->dispatcher_->handle(call, [reply, js](CommandResult result) {
    if (result.is_ok()) {
      JSCValue* answer = json_to_jsc(js, result.value());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.error_text().c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  return TRUE;
}

}  // namespace qlm::shell::gtk
