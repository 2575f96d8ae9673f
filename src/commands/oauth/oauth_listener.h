#pragma once
// start_oauth_server: a one-shot loopback listener that hands an authorization code to the
// page as the "youtube-oauth-code" event. Answers at once; the listener runs on its own thread.

#include "common/events.h"
#include "common/result.h"

namespace qlm::oauth {

CommandResult start_oauth_server(EmitEvent emit);

}  // namespace qlm::oauth
