/*
 * Decides whether a plug-in command may run: a denial by name beats every grant, a command without
 * an entry is refused, and otherwise a single grant must match both origin and window.
 */
#include "bridge/permissions.h"

#include <algorithm>

namespace qlm::bridge {

bool PermissionTable::allows(std::string_view command, std::string_view window_label, bool from_app_origin) const {
  if (std::find(denied_.begin(), denied_.end(), command) != denied_.end()) return false;
  // The first entry for a command is the one consulted; grants in a later duplicate have no
  // effect.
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
