/*
 * Sorts each navigation into allow, open externally or block. decide() settles new windows first,
 * then tries the app's origins, frames and a few fixed addresses, and leaves the rest to the
 * scheme test.
 */
#include "content/navigation_policy.h"

#include "common/text.h"

#include <algorithm>

namespace qlm::content {

bool is_external_scheme(std::string_view uri) {
  using text::starts_with_lower;
  return starts_with_lower(uri, "http://") || starts_with_lower(uri, "https://") ||
         starts_with_lower(uri, "mailto:") || starts_with_lower(uri, "tel:");
}

bool NavigationPolicy::is_app_uri(std::string_view uri) const {
  return std::any_of(app_origins_.begin(), app_origins_.end(), [&](const std::string& origin) {
    // The origin must end exactly where the path, query or fragment begins.
    if (!uri.starts_with(origin)) return false;
    const auto rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
  });
}

NavigationVerdict NavigationPolicy::decide(const NavigationRequest& request) const {
  if (request.new_window) {
    // No new window is ever allowed, not even for an app address.
    return is_external_scheme(request.uri) ? NavigationVerdict::OpenExternally : NavigationVerdict::Block;
  }
  // This must precede the scheme test, or an app origin served over http would be opened
  // externally.
  if (is_app_uri(request.uri)) return NavigationVerdict::Allow;
  // Frames (the video players) navigate within themselves; the content policy limits where.
  if (!request.frame_name.empty()) return NavigationVerdict::Allow;
  if (request.uri == "about:blank" || request.uri == "about:srcdoc") return NavigationVerdict::Allow;
  if (request.uri.starts_with("https://www.youtube.com/embed/")) return NavigationVerdict::Allow;
  return is_external_scheme(request.uri) ? NavigationVerdict::OpenExternally : NavigationVerdict::Block;
}

}  // namespace qlm::content
