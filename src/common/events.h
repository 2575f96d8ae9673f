#pragma once
// Host-to-page events. The emitter may be called from any thread; the host delivers the
// event to the page on its UI thread.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace qlm {

using EmitEvent = std::function<void(const std::string& event, const nlohmann::json& payload)>;

}  // namespace qlm
