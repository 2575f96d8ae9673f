#pragma once
// What the loopback listener makes of the one request it reads, and the reply it sends.

#include <optional>
#include <string>
#include <string_view>

namespace qlm::oauth {

inline constexpr const char* OAUTH_LISTEN_HOST = "127.0.0.1";
inline constexpr unsigned short OAUTH_LISTEN_PORT = 8080;
inline constexpr const char* OAUTH_CODE_EVENT = "youtube-oauth-code";
inline constexpr size_t OAUTH_REQUEST_BUFFER = 8192;
inline constexpr std::string_view OAUTH_REPLY_BODY =
    "<html><body style='font-family:sans-serif;padding:40px'><h2>Authentication successful!</h2>"
    "<p>You can close this window and return to Quillmont.</p></body></html>";

// The complete reply bytes, the same whether or not the request carried a code.
std::string oauth_reply();

// What the listener does with the one request it read: the bytes it sends back, and the code
// it hands to the page (nothing when the request carried none).
struct OAuthAnswer {
  std::string reply;
  std::optional<std::string> code;
};
OAuthAnswer answer_oauth_request(std::string_view request);

// The authorization code of the request's first line: the first "code=" item of the target's
// query, with "+" and percent escapes decoded. Nothing when the request carries no code.
// `request` is the raw bytes as read; they are decoded as UTF-8 with replacement first.
std::optional<std::string> extract_oauth_code(std::string_view request);

// Decodes a query value: "+" is a space, "%XY" the character U+00XY, a "%" without two
// hexadecimal digits after it stays itself. Each octet 80-FF becomes the one character
// U+0080-U+00FF. The result is UTF-8.
std::string decode_query_value(std::string_view value);

}  // namespace qlm::oauth
