#include "shell/gtk/bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace qlm::shell::gtk {

namespace {

// A built script reads its settings from a free `hostSettings`: run it inside a function that
// takes them as that parameter.
std::string with_settings(const char* script, const nlohmann::json& settings) {
  return std::string("((hostSettings) => {\n") + script + "})(" + settings.dump() + ");\n";
}

}  // namespace

std::string page_bridge_script(const std::string& window_label) {
  return with_settings(kPageBridgeScript, {{"window", window_label}});
}

std::string relay_script(const std::string& bridge_key) {
  return with_settings(kRelayScript, {{"key", bridge_key}});
}

std::string event_script(const std::string& event_json, const std::string& payload_json) {
  return std::string("window.dispatchEvent(new CustomEvent(\"") + kHostEvent + "\", { detail: { event: " +
         event_json + ", payload: " + payload_json + " } }));";
}

}  // namespace qlm::shell::gtk
