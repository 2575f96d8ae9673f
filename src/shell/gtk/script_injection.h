#pragma once
// Puts the bridge's two page-side halves (shell/gtk/bridge_scripts.h) into every top-level
// page of the app's own origins, at document start.

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace qlm::shell::gtk {

void inject_bridge_scripts(WebKitUserContentManager* manager, const std::vector<std::string>& app_origins,
                           const std::string& window_label, const std::string& bridge_key);

}  // namespace qlm::shell::gtk
