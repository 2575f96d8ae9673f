#pragma once
// Page-side halves of the bridge. The page script runs in the page's own world and defines
// the read-only desktop flag and bridge object; the relay runs in an isolated world, holds
// the key and alone can reach the host's message handler. They talk through events on the
// page's window: a call goes out as JSON text and its answer comes back as a value, of which the
// page receives a copy. Long texts in an answer (a terminal's output) come back ahead of it as
// events of their own carrying just the text: a string is shared by both worlds as it is, where
// one inside the answer would be copied twice more. Dispatching an event is synchronous, so a
// call costs no extra task on the way out or back, and no other frame can dispatch events on
// this window (a frame from another origin cannot touch it at all).

#include <string>

namespace qlm::shell::gtk {

inline constexpr const char* kBridgeWorld = "qlm-bridge";
inline constexpr const char* kBridgeHandler = "qlm";
inline constexpr const char* kHostEvent = "qlm-host-event";
inline constexpr const char* kBridgeCallEvent = "qlm-bridge-call";
inline constexpr const char* kBridgeReplyEvent = "qlm-bridge-reply";
inline constexpr const char* kBridgeTextEvent = "qlm-bridge-text";

std::string page_bridge_script(const std::string& window_label);
std::string relay_script(const std::string& bridge_key);
// Dispatches a host event on the page's window.
std::string event_script(const std::string& event_json, const std::string& payload_json);

}  // namespace qlm::shell::gtk
