/*
 * Builds the policy as an ordered list of directives, then flattens that list into one string,
 * adding the script hashes as it passes script-src.
 */
#include "content/content_policy.h"

namespace qlm::content {

ContentPolicy configured_policy(bool local_cloud) {
  ContentPolicy policy = {
      {"default-src", {"'self'"}},
      {"frame-src", {"https://www.youtube.com"}},
      {"script-src",
       {"'self'", "'unsafe-inline'", "https://www.youtube.com", "https://s.ytimg.com", "https://*.firebaseio.com"}},
      {"connect-src", {"'self'", "https:", "wss:"}},
      {"font-src", {"'self'", "https://fonts.gstatic.com"}},
      {"style-src", {"'self'", "'unsafe-inline'", "https://fonts.googleapis.com", "https://fonts.gstatic.com"}},
      {"img-src", {"'self'", "data:", "https:", "blob:"}},
      {"media-src", {"blob:", "'self'", "https://*.googlevideo.com", "https://*.youtube.com"}},
  };
  // The sources go in by position: index 3 is connect-src, so a directive inserted or moved ahead
  // of it would send them to the wrong one.
  if (local_cloud) {
    // "http://127.0.0.1:*" does not cover WebSockets, so both schemes are listed.
    auto& connect = policy[3].sources;
    connect.push_back("http://127.0.0.1:*");
    connect.push_back("ws://127.0.0.1:*");
  }
  return policy;
}

std::string render_policy(const ContentPolicy& policy, const std::vector<std::string>& script_hashes) {
  std::string out;
  for (const auto& directive : policy) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const auto& source : directive.sources) out += " " + source;
    // Hashes are matched to the directive by name and dropped if it is absent. Once a hash is
    // listed, browsers that support hashes ignore 'unsafe-inline', so an inline script without a
    // matching hash does not run.
    if (directive.name == "script-src") {
      for (const auto& hash : script_hashes) out += " " + hash;
    }
  }
  return out;
}

}  // namespace qlm::content
