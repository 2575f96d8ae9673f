#include "shell/gtk/bridge_scripts.h"

#include <nlohmann/json.hpp>

namespace qlm::shell::gtk {

std::string page_bridge_script(const std::string& window_label) {
  return R"JS((() => {
  const CALL = )JS" + nlohmann::json(kBridgeCallEvent).dump() + R"JS(;
  const REPLY = )JS" + nlohmann::json(kBridgeReplyEvent).dump() + R"JS(;
  const TEXT = )JS" + nlohmann::json(kBridgeTextEvent).dump() + R"JS(;
  const pending = new Map();
  let nextId = 1;
  let texts = [];
  window.addEventListener(TEXT, (event) => {
    if (typeof event.detail === "string") texts.push(event.detail);
  });
  window.addEventListener(REPLY, (event) => {
    const carried = texts;
    texts = [];
    const message = event.detail;
    const call = message && typeof message === "object" && pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (!message.ok) {
      call.reject(message.error);
      return;
    }
    // The long texts sent ahead go back where they were taken from: the answer itself, or a
    // member of it.
    let value = message.value;
    const lifted = Array.isArray(message.texts) ? message.texts : [];
    if (lifted.length !== carried.length) {
      call.reject("Malformed bridge answer");
      return;
    }
    lifted.forEach((key, index) => {
      if (key === null) value = carried[index];
      else if (value && typeof value === "object") {
        Object.defineProperty(value, key, { value: carried[index], writable: true, enumerable: true, configurable: true });
      }
    });
    call.resolve(value);
  });
  const bridge = Object.freeze({
    window: )JS" + nlohmann::json(window_label).dump() + R"JS(,
    invoke(cmd, args = {}, options) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        try {
          const detail = JSON.stringify({ id, cmd, args: args === undefined ? {} : args });
          window.dispatchEvent(new CustomEvent(CALL, { detail }));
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
  const CALL = )JS" + nlohmann::json(kBridgeCallEvent).dump() + R"JS(;
  const REPLY = )JS" + nlohmann::json(kBridgeReplyEvent).dump() + R"JS(;
  const TEXT = )JS" + nlohmann::json(kBridgeTextEvent).dump() + R"JS(;
  const KEY = )JS" + nlohmann::json(bridge_key).dump() + R"JS(;
  const LONG_TEXT = 4096;
  const handler = window.webkit.messageHandlers.qlm;
  const reply = (detail) => window.dispatchEvent(new CustomEvent(REPLY, { detail }));
  const sendText = (text) => window.dispatchEvent(new CustomEvent(TEXT, { detail: text }));
  // Sends the answer's long texts ahead (the answer itself, or members of an answer that is a
  // plain object) and returns where each was taken from, null for the answer itself.
  const liftTexts = (value) => {
    if (typeof value === "string") {
      if (value.length < LONG_TEXT) return [];
      sendText(value);
      return [null];
    }
    if (!value || typeof value !== "object" || Array.isArray(value)) return [];
    const lifted = [];
    for (const key of Object.keys(value)) {
      if (typeof value[key] === "string" && value[key].length >= LONG_TEXT) {
        sendText(value[key]);
        value[key] = "";
        lifted.push(key);
      }
    }
    return lifted;
  };
  window.addEventListener(CALL, async (event) => {
    if (typeof event.detail !== "string") return;
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (!message || typeof message.id !== "number") return;
    const id = message.id;
    try {
      const request = JSON.stringify({ key: KEY, cmd: message.cmd, args: message.args === undefined ? {} : message.args });
      // The host answers with a value; the page receives a copy of the event's detail, as an
      // object made in this world reaches another world only as a structured clone.
      const value = await handler.postMessage(request);
      const texts = liftTexts(value);
      reply({ id, ok: true, value: texts[0] === null ? "" : value, texts });
    } catch (error) {
      reply({ id, ok: false, error: error && typeof error.message === "string" ? error.message : String(error) });
    }
  });
})();
)JS";
}

std::string event_script(const std::string& event_json, const std::string& payload_json) {
  return std::string("window.dispatchEvent(new CustomEvent(\"") + kHostEvent + "\", { detail: { event: " +
         event_json + ", payload: " + payload_json + " } }));";
}

}  // namespace qlm::shell::gtk
