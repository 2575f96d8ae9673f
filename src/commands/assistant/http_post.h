#pragma once
// One HTTPS POST with libcurl: a fresh handle per call, certificates checked against the
// system's trusted roots, proxies from the usual environment variables, no time limit and no
// retry. Redirects are not followed, so the request (and its key) goes nowhere else.

#include "commands/assistant/ta_protocol.h"

#include <string>
#include <vector>

namespace qlm::assistant {

HttpExchange post(const std::string& url, const std::vector<std::string>& headers, const std::string& body);

}  // namespace qlm::assistant
