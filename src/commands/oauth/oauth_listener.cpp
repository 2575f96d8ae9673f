#include "commands/oauth/oauth_listener.h"

namespace qlm::oauth {

CommandResult start_oauth_server(EmitEvent) { return CommandResult::error("not implemented: loopback listener"); }

}  // namespace qlm::oauth
