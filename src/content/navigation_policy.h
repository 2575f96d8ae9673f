#pragma once
// Where the main window may go. The client never leaves its own origin: a top-level
// navigation elsewhere, or a request for a new window, goes to the system's default handler
// instead (for web, mail and phone addresses only), so no foreign page can replace the client.

#include <string>
#include <string_view>
#include <vector>

namespace qlm::content {

enum class NavigationVerdict { Allow, OpenExternally, Block };

struct NavigationRequest {
  std::string_view uri;
  std::string_view frame_name;  // non-empty for a named subframe
  bool new_window = false;      // target "_blank" or window.open
};

class NavigationPolicy {
 public:
  explicit NavigationPolicy(std::vector<std::string> app_origins) : app_origins_(std::move(app_origins)) {}

  NavigationVerdict decide(const NavigationRequest& request) const;
  bool is_app_uri(std::string_view uri) const;

 private:
  std::vector<std::string> app_origins_;  // e.g. "qlm://localhost"
};

// http, https, mailto and tel: the addresses handed to the system's default handler.
bool is_external_scheme(std::string_view uri);

}  // namespace qlm::content
