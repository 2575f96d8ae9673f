#include "commands/assistant/ask_ta.h"

#include "commands/assistant/http_post.h"
#include "commands/assistant/ta_protocol.h"

#include <cstdlib>

namespace qlm::assistant {

CommandResult ask_ta(const std::string& context, const std::vector<TaHistoryEntry>& history,
                     const std::string& question) {
  // Read on every call and kept only for this request; never written anywhere.
  const Outcome<std::string> key = check_api_key(std::getenv(TA_API_KEY_VARIABLE));
  if (!key) return CommandResult::error(key.error_text());
  const Outcome<std::string> endpoint = messages_endpoint(std::getenv(TA_BASE_URL_VARIABLE));
  if (!endpoint) return CommandResult::error(endpoint.error_text());

  const std::string body =
      build_request_body(context, history, question).dump(-1, ' ', false, Json::error_handler_t::replace);
  const std::vector<std::string> headers = {
      // libcurl drops a header written "name:" with nothing after it; "name;" sends it empty.
      key.value().empty() ? std::string("x-api-key;") : "x-api-key: " + key.value(),
      std::string("anthropic-version: ") + TA_API_VERSION,
      "content-type: application/json",
  };
  return interpret_exchange(post(endpoint.value(), headers, body));
}

}  // namespace qlm::assistant
