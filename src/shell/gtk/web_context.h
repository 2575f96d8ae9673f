#pragma once
// The web engine's context: page data (local storage, IndexedDB) and caches kept per user under
// the application's identifier.

#include <webkit2/webkit2.h>

#include <string>

namespace qlm::shell::gtk {

// Throws std::runtime_error when the web engine cannot be started.
WebKitWebContext* create_web_context(const std::string& app_identifier);

}  // namespace qlm::shell::gtk
