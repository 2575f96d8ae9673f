/*
 * Creates a WebKit context whose data and cache live in separate per-user directories, each ending
 * in the application identifier and "webview". The caller owns the returned context.
 */
#include "shell/gtk/web_context.h"

#include <stdexcept>

namespace qlm::shell::gtk {
namespace {

// Takes ownership of a GLib-allocated string, copies it and frees it; null becomes an empty
// string.
std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

}  // namespace

WebKitWebContext* create_web_context(const std::string& app_identifier) {
  const std::string data_dir =
      take_string(g_build_filename(g_get_user_data_dir(), app_identifier.c_str(), "webview", nullptr));
  const std::string cache_dir =
      take_string(g_build_filename(g_get_user_cache_dir(), app_identifier.c_str(), "webview", nullptr));
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context keeps its own reference to the data manager.
  g_object_unref(data);
  if (context == nullptr) throw std::runtime_error("the web engine could not be started");
  return context;
}

}  // namespace qlm::shell::gtk
