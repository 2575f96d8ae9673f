// GTK 3 + WebKitGTK 4.1 implementation of the window host: the main window and its web view,
// wired to the parts beside this file (web context, content scheme, bridge scripts and
// transport, page loading, crash recovery, developer tools, automation, plug-in commands).

#include "content/navigation_policy.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/bridge_scripts.h"
#include "shell/gtk/bridge_transport.h"
#include "shell/gtk/content_scheme.h"
#include "shell/gtk/crash_recovery.h"
#include "shell/gtk/desktop_notifications.h"
#include "shell/gtk/inspector.h"
#include "shell/gtk/page_loading.h"
#include "shell/gtk/painting_mode.h"
#include "shell/gtk/plugin_window.h"
#include "shell/gtk/script_injection.h"
#include "shell/gtk/stop_signals.h"
#include "shell/gtk/ui_executor.h"
#include "shell/gtk/web_context.h"
#include "shell/plugin_commands.h"
#include "shell/window_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdexcept>

namespace qlm::shell {
namespace gtk {
namespace {

// Builds the window and everything attached to it in open, then blocks in run until a stop signal
// or the window's end leaves the GTK loop. The signal handlers and posted events carry a raw
// pointer to this object, so it must stay in place and outlive them. window_ and view_ turn null
// when the window is destroyed, and code that may run later checks them first.
class GtkWindowHost : public WindowHost {
 public:
  bridge::Executor& executor() override { return executor_; }
  bridge::PluginCommands& plugin_commands() override { return plugins_; }

  EmitEvent event_emitter() override {
    return [this](const std::string& event, const Json& payload) {
      // Dumping the name as JSON gives a quoted and escaped script literal: ready becomes "ready",
      // quotes included. In the payload, invalid UTF-8 is replaced, where the default handler
      // would throw. Both are turned into text here in the caller, so the posted task carries only
      // a finished string.
      const auto script = event_script(Json(event).dump(), payload.dump(-1, ' ', false, Json::error_handler_t::replace));
      executor_.post_to_ui([this, script] {
        // The window can be destroyed between the posting of this task and its run; the event is
        // then dropped.
        if (view_ == nullptr) return;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      });
    };
  }

  // The order matters: the context and the content manager are prepared before create_window
  // builds the view from them, and the start page is loaded only when the handlers, scripts and
  // plug-in commands are in place, so the first document already finds the bridge.
  void open(const WindowConfig& config, const content::ContentServer* content, bridge::Dispatcher& dispatcher) override {
    config_ = config;
    std::vector<std::string> origins = {config.app_origin};
    // One list serves navigation, notifications and the bridge scripts, so the three agree on
    // which origins are the program's own. Without a development server it holds the app origin
    // alone.
    if (!config.dev_server_origin.empty()) origins.push_back(config.dev_server_origin);
    navigation_ = std::make_unique<content::NavigationPolicy>(origins);

    context_ = create_web_context(config_.app_identifier);
    serve_content_scheme(context_, content);
    grant_notifications(context_, origins);
    if (config_.automation) automation_.allow(context_, config_.package_name, config_.version, &view_);

    content_manager_ = webkit_user_content_manager_new();
    // view_ is still null here. The bridge gets its address, not its value, and so sees the view
    // that create_window makes later.
    bridge_.attach(content_manager_, dispatcher, *navigation_, config_.label, &view_);
    inject_bridge_scripts(content_manager_, origins, config_.label, config_.bridge_key);

    create_window();
    plugin_window_ = std::make_unique<GtkPluginWindow>(window_, view_);
    plugins_.attach(plugin_window_.get(), AppInfo{config_.product_name, config_.version, config_.app_identifier},
                    config_.label, event_emitter());
    page_loading_.load_start_page(view_);
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
  }

  void run() override {
    stop_on_signals([this] {
      // Recovery is told before the loop quits, so a web process ended by the same signal is not
      // loaded again.
      crash_recovery_.stopping();
      gtk_main_quit();
    });
    gtk_main();
  }

 private:
  void create_window() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), config_.width, config_.height);
    GdkGeometry hints{};
    hints.min_width = config_.min_width;
    hints.min_height = config_.min_height;
    // Only the minimum size is flagged as set, so GTK ignores the zeros in the other fields of
    // hints.
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
    gtk_window_set_icon_name(GTK_WINDOW(window_), config_.app_identifier.c_str());
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWindowHost::on_window_destroyed), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkWindowHost::on_key_press), this);
    paint_background(config_.background);

    // These three properties can be set only while the view is being constructed, hence
    // g_object_new with properties instead of setters afterwards.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                         content_manager_, "is-controlled-by-automation", config_.automation, nullptr));
    GdkRGBA background;
    // A colour that does not parse leaves the view's own background as it is.
    if (gdk_rgba_parse(&background, config_.background.c_str())) webkit_web_view_set_background_color(view_, &background);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    page_loading_.attach(view_, *navigation_, config_.start_url, config_.on_new_document);
    g_signal_connect(view_, "close", G_CALLBACK(&GtkWindowHost::on_view_close), this);
    attach_desktop_notifications(GTK_WINDOW(window_), view_, config_.product_name, config_.app_identifier);
    // The page, and in its place the message shown when its web process keeps ending.
    GtkWidget* content = gtk_stack_new();
    crash_recovery_.attach(GTK_STACK(content), view_, page_loading_, config_.start_url);
    g_signal_connect(content, "notify::visible-child", G_CALLBACK(&GtkWindowHost::on_shown_child), this);
    gtk_container_add(GTK_CONTAINER(window_), content);
  }

  // The window's own background, seen before the web view first draws. It is the page's colour
  // only while the page is what the window shows: the message that replaces a failing page keeps
  // the toolkit's colours.
  void paint_background(const std::string& colour) {
    // With no colour configured page_background_ stays null, and on_shown_child then leaves the
    // window's style alone. A colour of #102030 gives the rule "window { background-color:
    // #102030; }".
    if (colour.empty()) return;
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = "window { background-color: " + colour + "; }";
    if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr)) {
      gtk_style_context_add_provider(gtk_widget_get_style_context(window_), GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      // The provider is kept because on_shown_child has to remove and add back this same object.
      page_background_ = css;
    } else {
      g_object_unref(css);
    }
  }

  static void on_shown_child(GtkStack* stack, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    // Tearing down the stack can change its visible child too. on_window_destroyed has cleared
    // window_ by then, so the style of a dying window is not touched.
    if (self->window_ == nullptr || self->page_background_ == nullptr) return;
    GtkStyleContext* style = gtk_widget_get_style_context(self->window_);
    GtkStyleProvider* provider = GTK_STYLE_PROVIDER(self->page_background_);
    if (gtk_stack_get_visible_child(stack) == GTK_WIDGET(self->view_)) {
      gtk_style_context_add_provider(style, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    } else {
      gtk_style_context_remove_provider(style, provider);
    }
  }

  // A page that closes itself takes the window with it; the rest of the stop then runs through
  // on_window_destroyed.
  static void on_view_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
  }

  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowHost*>(data);
    // Destroying the window also ends the view's web process, so recovery must already know that
    // this is a stop. The pointers are cleared before the loop quits, which makes events still
    // queued do nothing.
    self->crash_recovery_.stopping();
    self->window_ = nullptr;
    self->view_ = nullptr;
    gtk_main_quit();
  }

  static gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer data) {
    // TRUE ends the handling of the key here; with FALSE it goes on to the focused widget,
    // normally the page.
    return handle_inspector_key(static_cast<GtkWindowHost*>(data)->view_, key) ? TRUE : FALSE;
  }

  UiExecutor executor_;
  WindowPluginCommands plugins_;
  std::unique_ptr<GtkPluginWindow> plugin_window_;
  WindowConfig config_;
  // Declared before bridge_, which keeps a pointer to it, and therefore destroyed after it.
  std::unique_ptr<content::NavigationPolicy> navigation_;
  Automation automation_;
  BridgeTransport bridge_;
  PageLoading page_loading_;
  CrashRecovery crash_recovery_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  GtkWidget* window_ = nullptr;
  // The bridge and automation hold the address of this field, so clearing it is seen by them as
  // well.
  WebKitWebView* view_ = nullptr;
  GtkCssProvider* page_background_ = nullptr;  // owned for the window's life
};

}  // namespace
}  // namespace gtk

std::unique_ptr<WindowHost> create_window_host(int& argc, char**& argv) {
  // The painting mode is chosen before GTK starts up. gtk_init_check reports a missing display by
  // returning false, where gtk_init would end the process, so the caller gets an exception it can
  // handle.
  gtk::choose_painting_mode();
  if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
  return std::make_unique<gtk::GtkWindowHost>();
}

}  // namespace qlm::shell
