#pragma once
// Page-side halves of the bridge. The page script runs in the page's own world and defines
// the read-only desktop flag and bridge object; the relay runs in an isolated world, holds
// the key and alone can reach the host's message handler. They talk with postMessage, and
// each accepts only messages from its own window and origin, so frames cannot reach either.

#include <string>

namespace qlm::shell::gtk {

inline constexpr const char* kBridgeWorld = "qlm-bridge";
inline constexpr const char* kBridgeHandler = "qlm";
inline constexpr const char* kHostEvent = "qlm-host-event";

std::string page_bridge_script(const std::string& window_label);
std::string relay_script(const std::string& bridge_key);
// Dispatches a host event on the page's window.
std::string event_script(const std::string& event_json, const std::string& payload_json);

}  // namespace qlm::shell::gtk
