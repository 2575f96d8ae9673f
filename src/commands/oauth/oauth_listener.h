#pragma once
// start_oauth_server: a one-shot loopback listener that hands an authorization code to the
// page as the "youtube-oauth-code" event. Answers at once; the listener runs on its own thread.

#include "common/events.h"
#include "common/result.h"
#include "os/socket.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qlm::oauth {

CommandResult start_oauth_server(EmitEvent emit);

// Receives each of the listener's failure messages as one line's text.
using ReportError = std::function<void(const std::string& message)>;

// The listener thread's work, on any address: bind, then serve one request.
void run_oauth_listener(const std::string& ipv4_address, uint16_t port, const EmitEvent& emit,
                        const ReportError& report);

// Serves exactly one request on an already bound listener, then closes it: reply first,
// then the event when the request carried a code.
void serve_one_request(os::TcpListener listener, const EmitEvent& emit, const ReportError& report);

}  // namespace qlm::oauth
