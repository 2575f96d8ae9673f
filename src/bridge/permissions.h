#pragma once
// Grants for plug-in commands ("plugin:<family>|<command>"). The table the program ships with
// is made by the window shell from its plug-in table (shell/plugin_commands.h): only content
// served from the app's own origin, in the window "main", is granted anything; the file-system
// and shell plug-ins are granted nothing.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::bridge {

constexpr std::string_view kMainWindowLabel = "main";
constexpr std::string_view kPluginPrefix = "plugin:";

struct Grant {
  bool local_content_only;  // content served from the app's own origin
  std::vector<std::string> window_labels;
};

struct PermissionEntry {
  std::string command;
  std::vector<Grant> grants;
};

class PermissionTable {
 public:
  PermissionTable(std::vector<std::string> denied, std::vector<PermissionEntry> allowed)
      : denied_(std::move(denied)), allowed_(std::move(allowed)) {}

  bool allows(std::string_view command, std::string_view window_label, bool from_app_origin) const;

  std::span<const PermissionEntry> allowed() const { return allowed_; }

 private:
  std::vector<std::string> denied_;
  std::vector<PermissionEntry> allowed_;
};

bool is_plugin_command(std::string_view name);

}  // namespace qlm::bridge
