// Fuzz target: the teaching assistant's reading of a Messages API response, any status and
// any body, through to what the page receives. The result is either an answer (a string) or
// an error text, never both and never neither, and whatever the page gets is valid UTF-8.
//
// Input: an optional first line "<status>" or "<status>!" ("!": the body broke off in
// transfer), then the body; without that line the status is 200 and every byte is the body.
//
// Build and run with scripts/fuzz.sh (clang's libFuzzer).

#include "commands/assistant/ta_protocol.h"
#include "fuzz_checks.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace qlm;

namespace {

assistant::HttpExchange exchange_from(std::string_view input) {
  assistant::HttpExchange exchange;
  exchange.status = 200;
  const size_t line_end = input.find('\n');
  std::string_view line = input.substr(0, line_end);
  const bool broke_off = line.ends_with('!');
  if (broke_off) line.remove_suffix(1);
  if (line_end != std::string_view::npos && !line.empty() && line.size() <= 4 &&
      line.find_first_not_of("0123456789") == std::string_view::npos) {
    exchange.status = std::stol(std::string(line));
    // libcurl's words for a transfer cut short
    if (broke_off) exchange.transport_error = "Transferred a partial file";
    input.remove_prefix(line_end + 1);
  }
  exchange.body = std::string(input);
  return exchange;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const assistant::HttpExchange exchange = exchange_from(std::string_view(reinterpret_cast<const char*>(data), size));
  const CommandResult result = assistant::interpret_exchange(exchange);

  if (result.is_ok()) {
    fuzz::require(result.error_text().empty(), "an answer carries no error text");
    fuzz::require(result.value().is_string(), "the answer is a string");
    fuzz::require(fuzz::is_valid_utf8(result.value().get_ref<const std::string&>()), "the answer is valid UTF-8");
    fuzz::require(exchange.status >= 200 && exchange.status <= 299 && !exchange.transport_error,
                  "only a whole 2xx reply gives an answer");
  } else {
    fuzz::require(!result.error_text().empty(), "a failure carries an error text");
    fuzz::require(fuzz::is_valid_utf8(result.error_text()), "the error text is valid UTF-8");
    if (exchange.status != 0 && (exchange.status < 200 || exchange.status > 299)) {
      fuzz::require(result.error_text().starts_with("API error: "), "a failing status gives \"API error: {body}\"");
    }
  }
  return 0;
}
