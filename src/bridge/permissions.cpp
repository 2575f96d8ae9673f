#include "bridge/permissions.h"

#include <algorithm>

namespace qlm::bridge {
namespace {

// Read-only application, window and web-view queries, the maximize and developer-tools
// toggles, and events. Nothing that moves, resizes, closes or retitles the window, creates
// windows, or reaches files or programs.
const char* const kGrantedToMain[] = {
    "plugin:app|name",
    "plugin:app|version",
    "plugin:app|identifier",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:window|title",
    "plugin:window|scale_factor",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|inner_position",
    "plugin:window|outer_position",
    "plugin:window|is_fullscreen",
    "plugin:window|is_minimized",
    "plugin:window|is_maximized",
    "plugin:window|is_focused",
    "plugin:window|is_decorated",
    "plugin:window|is_resizable",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_closable",
    "plugin:window|is_visible",
    "plugin:window|is_enabled",
    "plugin:window|theme",
    "plugin:window|toggle_maximize",
    "plugin:webview|internal_toggle_devtools",
};

}  // namespace

PermissionTable PermissionTable::built_in() {
  std::vector<PermissionEntry> allowed;
  for (const char* command : kGrantedToMain) {
    allowed.push_back({command, {Grant{true, {std::string(kMainWindowLabel)}}}});
  }
  return PermissionTable({}, std::move(allowed));
}

bool PermissionTable::allows(std::string_view command, std::string_view window_label, bool from_app_origin) const {
  if (std::find(denied_.begin(), denied_.end(), command) != denied_.end()) return false;
  const auto entry = std::find_if(allowed_.begin(), allowed_.end(),
                                  [&](const PermissionEntry& e) { return e.command == command; });
  if (entry == allowed_.end()) return false;
  return std::any_of(entry->grants.begin(), entry->grants.end(), [&](const Grant& grant) {
    const bool context_matches = !grant.local_content_only || from_app_origin;
    const bool window_matches = std::find(grant.window_labels.begin(), grant.window_labels.end(), window_label) !=
                                grant.window_labels.end();
    return context_matches && window_matches;
  });
}

bool is_plugin_command(std::string_view name) { return name.starts_with(kPluginPrefix); }

}  // namespace qlm::bridge
