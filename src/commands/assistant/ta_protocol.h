#pragma once
// The Messages API exchange of the teaching assistant, without any I/O: the request body,
// the endpoint address and the reading of an answer.

#include "commands/assistant/ask_ta.h"
#include "common/result.h"

#include <optional>
#include <string>
#include <vector>

namespace qlm::assistant {

inline constexpr const char* TA_MODEL = "claude-haiku-4-5-20251001";
inline constexpr int TA_MAX_TOKENS = 1024;
inline constexpr const char* TA_SYSTEM_PROMPT =
    "You are a helpful TA assistant for a live coding course. Answer questions concisely and helpfully, "
    "scoped to the lesson content below. If you don't know something or it's outside the lesson scope, say "
    "so and suggest asking the instructor.";
inline constexpr const char* TA_FALLBACK_ANSWER = "Sorry, I couldn't generate a response.";
inline constexpr const char* TA_API_VERSION = "2023-06-01";
inline constexpr const char* TA_API_KEY_VARIABLE = "ANTHROPIC_API_KEY";
// Where the Messages API lives; tests and relays point it elsewhere.
inline constexpr const char* TA_BASE_URL_VARIABLE = "QLM_ANTHROPIC_BASE_URL";
inline constexpr const char* TA_DEFAULT_BASE_URL = "https://api.anthropic.com";

// The whole request: model, token limit, system text (prompt, two line feeds, context) and
// the history in order followed by the question as one more "user" turn.
Json build_request_body(const std::string& context, const std::vector<TaHistoryEntry>& history,
                        const std::string& question);

// `<base>/v1/messages` for the configured base (unset or empty: the public API). The key
// travels in a header, so plain http:// is accepted only for a loopback host.
// The error text says why a base address is not usable.
Outcome<std::string> messages_endpoint(const char* configured_base);

// The key as it will be sent, or the error to answer instead.
Outcome<std::string> check_api_key(const char* raw);

// One finished HTTP exchange as the client saw it.
struct HttpExchange {
  long status = 0;                             // 0 when no response arrived
  std::string body;                            // raw bytes
  std::optional<std::string> transport_error;  // the client's description when the exchange broke off
};

// The command's answer for an exchange: the first content block's text, the fallback
// answer, "API error: {body}", or the client's description of a failure.
CommandResult interpret_exchange(const HttpExchange& exchange);

}  // namespace qlm::assistant
