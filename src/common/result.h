#pragma once
// What every native command answers: one JSON value on success, or one error text.
// There are no error codes; the text is what the page receives as the rejection.

#include "common/outcome.h"

#include <nlohmann/json.hpp>

namespace qlm {

using Json = nlohmann::json;

// `CommandResult::ok()` answers null.
using CommandResult = Outcome<Json>;

}  // namespace qlm
