/*
 * Holds the rules of the assistant's exchange apart from the network code. ask_ta first validates
 * the key and the endpoint, then builds the JSON body, and after the POST hands the exchange to
 * interpret_exchange. Both validators return an Outcome, so a bad setting becomes an error answer
 * before any request is sent. The host helpers serve the endpoint check alone, where they decide
 * whether plain http is acceptable.
 */
#include "commands/assistant/ta_protocol.h"

#include "common/text.h"
#include "common/utf8.h"

#include <algorithm>
#include <string_view>

namespace qlm::assistant {
namespace {

// Host part of "scheme://[user@]host[:port][/path]", brackets kept for IPv6 literals.
std::string host_of(std::string_view after_scheme) {
  // For "me@localhost:8080/x" the authority is "me@localhost:8080", and the host comes out as
  // "localhost". Cutting at the last '@' keeps user text from being taken for the host.
  std::string_view authority = after_scheme.substr(0, after_scheme.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Without a closing bracket find gives npos, npos + 1 wraps to 0 and the host is empty, which
  // the caller refuses.
  if (authority.starts_with('[')) return std::string(authority.substr(0, authority.find(']') + 1));
  return std::string(authority.substr(0, authority.find(':')));
}

// Dotted-decimal IPv4 as inet_pton reads it: exactly four numbers of one to three digits, each
// up to 255; loopback when the first is 127.
bool is_loopback_ipv4(std::string_view name) {
  int parts = 0;
  int first = -1;
  for (;;) {
    const size_t end = std::min(name.find('.'), name.size());
    const std::string_view part = name.substr(0, end);
    // An empty part also catches leading, doubled and trailing dots. With at most three digits,
    // stoi below cannot overflow.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const int value = std::stoi(std::string(part));
    if (value > 255 || ++parts > 4) return false;
    if (parts == 1) first = value;
    if (end == name.size()) break;
    name.remove_prefix(end + 1);
  }
  return parts == 4 && first == 127;
}

bool is_loopback_host(const std::string& host) {
  const std::string name = text::ascii_lower(host);
  if (name == "localhost" || name == "[::1]") return true;
  return is_loopback_ipv4(name);
}

}  // namespace

Json build_request_body(const std::string& context, const std::vector<TaHistoryEntry>& history,
                        const std::string& question) {
  Json messages = Json::array();
  for (const TaHistoryEntry& entry : history) {
    // Roles pass through as given; nothing here checks them or merges neighbouring turns.
    messages.push_back({{"role", entry.role}, {"content", entry.content}});
  }
  messages.push_back({{"role", "user"}, {"content", question}});
  return {
      {"model", TA_MODEL},
      {"max_tokens", TA_MAX_TOKENS},
      {"system", std::string(TA_SYSTEM_PROMPT) + "\n\n" + context},
      {"messages", std::move(messages)},
  };
}

Outcome<std::string> messages_endpoint(const char* configured_base) {
  std::string base = configured_base != nullptr && *configured_base != '\0' ? configured_base : TA_DEFAULT_BASE_URL;
  while (base.ends_with('/')) base.pop_back();
  // Without "://" this takes the whole string, which does no harm because has_scheme is then
  // false.
  const std::string scheme = text::ascii_lower(std::string_view(base).substr(0, base.find("://")));
  const bool has_scheme = base.find("://") != std::string::npos;
  const std::string host = has_scheme ? host_of(std::string_view(base).substr(base.find("://") + 3)) : "";
  const bool usable = has_scheme && !host.empty() &&
                      (scheme == "https" || (scheme == "http" && is_loopback_host(host)));
  if (!usable) {
    return Outcome<std::string>::error(std::string(TA_BASE_URL_VARIABLE) +
                                       " must be an https:// address (http:// only for a loopback host): " + base);
  }
  return Outcome<std::string>::ok(base + "/v1/messages");
}

Outcome<std::string> check_api_key(const char* raw) {
  using Key = Outcome<std::string>;
  if (raw == nullptr) return Key::error("ANTHROPIC_API_KEY not set");
  const std::string key = raw;
  // A key that lossy decoding would alter is not valid UTF-8 and is answered as if it were unset.
  if (utf8::decode_lossy(key) != key) return Key::error("ANTHROPIC_API_KEY not set");
  // A line break or other control character would end the header early.
  const bool header_safe = std::none_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
  if (!header_safe) return Key::error("ANTHROPIC_API_KEY holds characters that cannot be sent in an HTTP header");
  return Key::ok(key);
}

CommandResult interpret_exchange(const HttpExchange& exchange) {
  // Status 0 is tested first because it would otherwise fall into the range check and be reported
  // as an API error.
  if (exchange.status == 0) return CommandResult::error(exchange.transport_error.value_or("no response received"));
  if (exchange.status < 200 || exchange.status > 299) {
    // A body that broke off is not shown in part.
    const std::string body = exchange.transport_error ? std::string() : utf8::decode_lossy(exchange.body);
    return CommandResult::error("API error: " + body);
  }
  // A success status with a broken-off body ends here, so partial JSON is not parsed.
  if (exchange.transport_error) return CommandResult::error(*exchange.transport_error);

  Json reply;
  try {
    reply = Json::parse(exchange.body);
  } catch (const Json::exception& e) {
    // The parser's description quotes the bytes it stopped at, which need not be UTF-8.
    return CommandResult::error("error decoding response body: " + utf8::decode_lossy(e.what()));
  }

  // Only the first block counts, whatever its type.
  if (reply.is_object()) {
    // {"content":[{"text":"Hi"}]} answers "Hi". A missing or empty list, or a text that is not a
    // string, leads to the fallback, which still counts as success.
    const auto content = reply.find("content");
    if (content != reply.end() && content->is_array() && !content->empty() && content->front().is_object()) {
      const auto text = content->front().find("text");
      if (text != content->front().end() && text->is_string()) return CommandResult::ok(*text);
    }
  }
  return CommandResult::ok(TA_FALLBACK_ANSWER);
}

}  // namespace qlm::assistant
