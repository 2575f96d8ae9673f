#pragma once
// The content security policy every served page carries: configured directives in a fixed
// order, with the build's script hashes appended to script-src.

#include <string>
#include <vector>

namespace qlm::content {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

using ContentPolicy = std::vector<Directive>;

// The configured policy. `local_cloud` additionally admits the loopback services of the
// local development cloud in connect-src (plain http and ws on 127.0.0.1).
ContentPolicy configured_policy(bool local_cloud);

// Serialises the policy with `script_hashes` appended to script-src:
// "name src src; name src …".
std::string render_policy(const ContentPolicy& policy, const std::vector<std::string>& script_hashes);

}  // namespace qlm::content
