/*
 * Builds a URL allow list from the app's origins and registers two user scripts under it: the page
 * half in the page's own script world and the relay half in kBridgeWorld. Only the relay receives
 * the bridge key, so the key is not put in the world the page's scripts run in.
 */
#include "shell/gtk/script_injection.h"

#include "shell/gtk/bridge_scripts.h"

namespace qlm::shell::gtk {

void inject_bridge_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& app_origins,
                           const std::string& window_label, const std::string& bridge_key) {
  std::vector<std::string> patterns;
  for (const auto& origin : app_origins) patterns.push_back(origin + "/*");
  std::vector<const char*> allow_list;
  // These pointers refer into `patterns`, which must not change from here on, since growing it
  // could move the strings.
  for (const auto& p : patterns) allow_list.push_back(p.c_str());
  // WebKit expects a null-terminated array.
  allow_list.push_back(nullptr);

  const auto page = page_bridge_script(window_label);
  const auto relay = relay_script(bridge_key);
  WebKitUserScript* page_script =
      webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list.data(), nullptr);
  WebKitUserScript* relay_user_script =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow_list.data(),
                                       nullptr);
  webkit_user_content_manager_add_script(manager, relay_user_script);
  webkit_user_content_manager_add_script(manager, page_script);
  // The manager holds its own references, so the local ones are released.
  webkit_user_script_unref(relay_user_script);
  webkit_user_script_unref(page_script);
}

}  // namespace qlm::shell::gtk
