// The benchmark's yardstick: the least a WebKitGTK window can be. One GTK window of the program's
// size with one web view, stored page data under the same kind of folders, an empty page with one
// inline script, and a plain script-message handler with a reply, so the benchmark can compare
// the program's start-up, bridge round trip and idle cost with the engine's own floor.
//
//   qlm-bare-window [--automation] [--scheme] [--isolated]
//
// --automation lets WebKitWebDriver drive the window, as the program's own switch does.
// --scheme serves the page from a private scheme ("bare://localhost/") instead of handing the
// view the HTML directly, to show what a scheme request costs by itself.
// --isolated registers the handler in an isolated script world instead, reached from the page
// through a relay script in that world and two events, "bare-call" and "bare-reply", carrying
// JSON text with an id: the shape of the program's bridge without anything behind it.
//
// The page marks "bare:script" when its script runs and "bare:first-frame" once the first frame
// after it has been drawn; the message handler "bare" answers every message with "false", as
// cheap a reply as the program's cheapest command.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kPage = R"HTML(<!doctype html>
<html lang="en">
  <head><meta charset="UTF-8" /><title>Bare window</title></head>
  <body>
    <script>
      performance.mark("bare:script");
      requestAnimationFrame(() => setTimeout(() => performance.mark("bare:first-frame"), 0));
    </script>
  </body>
</html>
)HTML";

struct Options {
  bool automation = false;
  bool scheme = false;
  bool isolated = false;
};

constexpr const char* kWorld = "bare-world";

constexpr const char* kRelay = R"JS((() => {
  const handler = window.webkit.messageHandlers.bare;
  window.addEventListener("bare-call", async (event) => {
    const { id } = JSON.parse(event.detail);
    const answer = await handler.postMessage(event.detail);
    window.dispatchEvent(new CustomEvent("bare-reply", { detail: '{"id":' + id + ',"value":' + answer + "}" }));
  });
})();
)JS";

struct Bare {
  Options options;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "false");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

WebKitWebView* on_create_view(WebKitAutomationSession*, gpointer data) { return static_cast<Bare*>(data)->view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "qlm-bare-window");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_view), data);
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  if (bare->window != nullptr) gtk_widget_destroy(bare->window);
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  bare->window = nullptr;
  bare->view = nullptr;
  gtk_main_quit();
}

WebKitWebContext* create_context() {
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "qlm-bare-window", "webview", nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "qlm-bare-window", "webview", nullptr);
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  g_free(data_dir);
  g_free(cache_dir);
  return context;
}

}  // namespace

int main(int argc, char** argv) {
  Bare bare;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) bare.options.automation = true;
    if (std::strcmp(argv[i], "--scheme") == 0) bare.options.scheme = true;
    if (std::strcmp(argv[i], "--isolated") == 0) bare.options.isolated = true;
  }
  int gtk_argc = 1;
  if (!gtk_init_check(&gtk_argc, &argv)) {
    g_printerr("cannot open the display\n");
    return 1;
  }

  WebKitWebContext* context = create_context();
  if (bare.options.scheme) webkit_web_context_register_uri_scheme(context, "bare", on_scheme_request, nullptr, nullptr);
  if (bare.options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &bare);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                          bare.options.isolated ? kWorld : nullptr);
  if (bare.options.isolated) {
    WebKitUserScript* relay =
        webkit_user_script_new_for_world(kRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);
  }
  g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message), nullptr);

  bare.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(bare.window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(bare.window), 1440, 900);
  g_signal_connect(bare.window, "destroy", G_CALLBACK(on_window_destroyed), &bare);
  bare.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                           "is-controlled-by-automation", bare.options.automation, nullptr));
  g_signal_connect(bare.view, "close", G_CALLBACK(on_view_close), &bare);
  gtk_container_add(GTK_CONTAINER(bare.window), GTK_WIDGET(bare.view));

  if (bare.options.scheme) {
    webkit_web_view_load_uri(bare.view, "bare://localhost/");
  } else {
    webkit_web_view_load_html(bare.view, kPage, nullptr);
  }
  gtk_widget_show_all(bare.window);
  gtk_window_present(GTK_WINDOW(bare.window));
  gtk_main();
  return 0;
}
