// GTK 3 + WebKitGTK 4.1 implementation of the window host.

#include "content/navigation_policy.h"
#include "shell/gtk/bridge_scripts.h"
#include "shell/gtk/external_opener.h"
#include "shell/gtk/ui_executor.h"
#include "shell/gtk/window_plugins.h"
#include "shell/window_host.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <stdexcept>

namespace qlm::shell {
namespace gtk {
namespace {

constexpr const char* kScheme = "qlm";

std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

class GtkWindowHost : public WindowHost {
 public:
  bridge::Executor& executor() override { return executor_; }
  bridge::PluginCommands& plugin_commands() override { return plugins_; }

  EmitEvent event_emitter() override {
    return [this](const std::string& event, const Json& payload) {
      const auto script = event_script(Json(event).dump(), payload.dump(-1, ' ', false, Json::error_handler_t::replace));
      executor_.post_to_ui([this, script] {
        if (view_ == nullptr) return;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      });
    };
  }

  void open(const WindowConfig& config, const content::ContentServer* content, bridge::Dispatcher& dispatcher) override {
    config_ = config;
    content_ = content;
    dispatcher_ = &dispatcher;
    std::vector<std::string> origins = {config.app_origin};
    if (!config.dev_server_origin.empty()) origins.push_back(config.dev_server_origin);
    navigation_ = std::make_unique<content::NavigationPolicy>(origins);

    create_web_context();
    create_content_manager(origins);
    create_window();
    plugins_.attach(window_, view_, config_, event_emitter());
    webkit_web_view_load_uri(view_, config_.start_url.c_str());
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }

  void run() override { gtk_main(); }

 private:
  void create_web_context() {
    const std::string data_dir = take_string(g_build_filename(g_get_user_data_dir(), config_.app_identifier.c_str(), "webview", nullptr));
    const std::string cache_dir = take_string(g_build_filename(g_get_user_cache_dir(), config_.app_identifier.c_str(), "webview", nullptr));
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                     "base-cache-directory", cache_dir.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (context_ == nullptr) throw std::runtime_error("the web engine could not be started");
    webkit_web_context_register_uri_scheme(context_, kScheme, &GtkWindowHost::on_scheme_request, this, nullptr);
    if (config_.automation) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkWindowHost::on_automation_started), this);
    }
  }

  void create_content_manager(const std::vector<std::string>& origins) {
    content_manager_ = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_, kBridgeHandler,
                                                                                kBridgeWorld)) {
      throw std::runtime_error("the bridge's message handler could not be registered");
    }
    g_signal_connect(content_manager_, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(&GtkWindowHost::on_bridge_message), this);

    std::vector<std::string> patterns;
    for (const auto& origin : origins) patterns.push_back(origin + "/*");
    std::vector<const char*> allow_list;
    for (const auto& p : patterns) allow_list.push_back(p.c_str());
    allow_list.push_back(nullptr);

    const auto page = page_bridge_script(config_.label);
    const auto relay = relay_script(config_.bridge_key);
    WebKitUserScript* page_script =
        webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
    WebKitUserScript* relay_script =
        webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow_list.data(),
                                         nullptr);
    webkit_user_content_manager_add_script(content_manager_, relay_script);
    webkit_user_content_manager_add_script(content_manager_, page_script);
    webkit_user_script_unref(relay_script);
    webkit_user_script_unref(page_script);
  }

  void create_window() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), config_.width, config_.height);
    GdkGeometry hints{};
    hints.min_width = config_.min_width;
    hints.min_height = config_.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_set_icon_name(GTK_WINDOW(window_), config_.app_identifier.c_str());
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowHost::on_window_destroyed), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkWindowHost::on_key_press), this);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content_manager_, "is-controlled-by-automation", config_.automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkWindowHost::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkWindowHost::on_load_changed), this);
    g_signal_connect(view_, "close", G_CALLBACK(&GtkWindowHost::on_view_close), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }

  void toggle_inspector() {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_get_web_view(inspector) != nullptr) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
  }

  // ---- signal handlers ----

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const auto response = self->content_ ? self->content_->serve(path ? path : "/") : std::nullopt;
    if (!response) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    GBytes* bytes = g_bytes_new(response->body.data(), response->body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response->body.size()));
    webkit_uri_scheme_response_set_content_type(reply, response->mime_type.c_str());
    webkit_uri_scheme_response_set_status(reply, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", response->mime_type.c_str());
    if (response->content_security_policy) {
      soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, reply);
    g_object_unref(reply);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    const std::string text = jsc_value_is_string(value) ? take_string(jsc_value_to_string(value)) : "";
    const Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object() || !message.contains("key") || !message["key"].is_string() ||
        !message.contains("cmd") || !message["cmd"].is_string()) {
      webkit_script_message_reply_return_error_message(reply, "Malformed bridge call");
      return TRUE;
    }
    const char* uri = webkit_web_view_get_uri(self->view_);
    bridge::Call call{message["key"].get<std::string>(), message["cmd"].get<std::string>(),
                      message.value("args", Json::object()), self->config_.label,
                      uri != nullptr && self->navigation_->is_app_uri(uri)};

    webkit_script_message_reply_ref(reply);
    JSCContext* js = jsc_value_get_context(value);
    g_object_ref(js);
    self->dispatcher_->handle(call, [reply, js](CommandResult result) {
      if (result.is_ok()) {
        const auto json = result.value().dump(-1, ' ', false, Json::error_handler_t::replace);
        JSCValue* answer = jsc_value_new_string(js, json.c_str());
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

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* frame = webkit_navigation_action_get_frame_name(action);
    const auto verdict = self->navigation_->decide(
        {uri ? uri : "", frame ? frame : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION});
    if (verdict == content::NavigationVerdict::Allow) return FALSE;
    webkit_policy_decision_ignore(decision);
    if (verdict == content::NavigationVerdict::OpenExternally) open_externally(uri);
    return TRUE;
  }

  // Second line of defence: whatever got past the policy, the main frame comes back home.
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && !self->navigation_->is_app_uri(uri)) {
      webkit_web_view_load_uri(view, self->config_.start_url.c_str());
    }
  }

  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
  }

  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    gtk_main_quit();
  }

  static gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    const auto modifiers = key->state & gtk_accelerator_get_default_mod_mask();
    const bool f12 = key->keyval == GDK_KEY_F12 && modifiers == 0;
    const bool ctrl_shift_i = (key->keyval == GDK_KEY_I || key->keyval == GDK_KEY_i) &&
                              modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    if (f12) {
      webkit_web_inspector_show(webkit_web_view_get_inspector(self->view_));
      return TRUE;
    }
    if (ctrl_shift_i) {
      self->toggle_inspector();
      return TRUE;
    }
    return FALSE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "qlm-student");
    webkit_application_info_set_version(info, 0, 1, 4);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkWindowHost::on_automation_create_view), data);
  }

  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkWindowHost*>(data)->view_;
  }

  UiExecutor executor_;
  WindowPlugins plugins_;
  WindowConfig config_;
  const content::ContentServer* content_ = nullptr;
  bridge::Dispatcher* dispatcher_ = nullptr;
  std::unique_ptr<content::NavigationPolicy> navigation_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace
}  // namespace gtk

std::unique_ptr<WindowHost> create_window_host(int& argc, char**& argv) {
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
  return std::make_unique<gtk::GtkWindowHost>();
}

}  // namespace qlm::shell
