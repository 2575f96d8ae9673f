#pragma once
// Command answers handed to the page as JavaScript values built directly from the JSON tree, so
// a large text (a terminal's output) arrives as a string without being written out as JSON text
// in the host and parsed back in the page, which costs tens of milliseconds per megabyte.

#include <jsc/jsc.h>
#include <nlohmann/json.hpp>

namespace qlm::shell::gtk {

// A new value in `context` equal to `json`. Numbers become doubles, as JSON.parse would make
// them; text that is not valid UTF-8 has each bad sequence replaced with U+FFFD, and NUL
// characters are kept. The caller owns the returned reference.
JSCValue* json_to_jsc(JSCContext* context, const nlohmann::json& json);

}  // namespace qlm::shell::gtk
