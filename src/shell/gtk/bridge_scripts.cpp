#include "shell/gtk/bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace qlm::shell::gtk {

std::string page_bridge_script(const std::string& window_label) {
  return R"JS((() => {
  const TAG = "__qlm_bridge__";
  const pending = new Map();
  let nextId = 1;
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== location.origin) return;
    const message = event.data;
    if (!message || message[TAG] !== "reply") return;
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.value);
    else call.reject(message.error);
  });
  const bridge = Object.freeze({
    window: )JS" + nlohmann::json(window_label).dump() + R"JS(,
    invoke(cmd, args = {}, options) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        try {
          window.postMessage({ [TAG]: "call", id, cmd, args, options }, location.origin);
        } catch (error) {
          pending.delete(id);
          reject(String(error && error.message || error));
        }
      });
    },
  });
  const fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, "__QLM_DESKTOP__", { value: true, ...fixed });
  Object.defineProperty(window, "__QLM_HOST__", { value: bridge, ...fixed });
})();
)JS";
}

std::string relay_script(const std::string& bridge_key) {
  return R"JS((() => {
  const TAG = "__qlm_bridge__";
  const KEY = )JS" + nlohmann::json(bridge_key).dump() + R"JS(;
  const handler = window.webkit.messageHandlers.qlm;
  window.addEventListener("message", async (event) => {
    if (event.source !== window || event.origin !== location.origin) return;
    const message = event.data;
    if (!message || message[TAG] !== "call") return;
    let reply;
    try {
      const request = JSON.stringify({ key: KEY, cmd: message.cmd, args: message.args === undefined ? {} : message.args });
      const answer = await handler.postMessage(request);
      reply = { ok: true, value: JSON.parse(answer) };
    } catch (error) {
      reply = { ok: false, error: error && typeof error.message === "string" ? error.message : String(error) };
    }
    window.postMessage({ [TAG]: "reply", id: message.id, ...reply }, location.origin);
  });
})();
)JS";
}

std::string event_script(const std::string& event_json, const std::string& payload_json) {
  return std::string("window.dispatchEvent(new CustomEvent(\"") + kHostEvent + "\", { detail: { event: " +
         event_json + ", payload: " + payload_json + " } }));";
}

}  // namespace qlm::shell::gtk
