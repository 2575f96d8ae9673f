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

//
// The scripts are client/host/page-bridge.ts and client/host/relay.ts, built at build time into
// the generated host_scripts.h together with the event and handler names they share with the
// host (client/host/bridge-names.json): kHostEvent, kBridgeCallEvent, kBridgeReplyEvent,
// kBridgeTextEvent, kBridgeHandler.

#include "host_scripts.h"

#include <string>

namespace qlm::shell::gtk {

inline constexpr const char* kBridgeWorld = "qlm-bridge";

std::string page_bridge_script(const std::string& window_label);
std::string relay_script(const std::string& bridge_key);
// Dispatches a host event on the page's window.
std::string event_script(const std::string& event_json, const std::string& payload_json);

}  // namespace qlm::shell::gtk
