/*
 * Reads an authorization code out of the raw bytes of an HTTP request and prepares the fixed page
 * sent back. Only the first line is examined: it is split at white space, the second piece is
 * taken as the target, and its query is searched for the code. The reply does not depend on
 * whether a code was found. There is no I/O here; the listener reads the request and sends the
 * reply.
 */
#include "commands/oauth/oauth_request.h"

#include "common/text.h"
#include "common/utf8.h"

#include <vector>

namespace qlm::oauth {
namespace {

// Writes a value as UTF-8 in one or two bytes, which covers everything up to 0x7FF; the caller
// passes 0 to 255. For example, 0xE9 becomes 0xC3 0xA9.
void append_code_point(std::string& out, unsigned value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

// Unicode White_Space, the set a request line is split at.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Reads the code point at `text[at]` of valid UTF-8 and advances `at` past it.
char32_t next_code_point(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The shift drops the length bits of the lead byte: for two bytes the mask is 0x1F. So C2 A0
  // gives 2, then 2 << 6 | 0x20, which is 0xA0.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length && at + k < text.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  at += length;
  return c;
}

// Runs of white space yield no empty pieces. The pieces are views into line, so its text must
// outlive them.
std::vector<std::string_view> split_white_space(std::string_view line) {
  std::vector<std::string_view> pieces;
  size_t piece_start = std::string_view::npos;
  for (size_t at = 0; at < line.size();) {
    // Kept because next_code_point moves at past the character, and a piece must end before a
    // space of several bytes.
    const size_t here = at;
    if (is_white_space(next_code_point(line, at))) {
      if (piece_start != std::string_view::npos) pieces.push_back(line.substr(piece_start, here - piece_start));
      piece_start = std::string_view::npos;
    } else if (piece_start == std::string_view::npos) {
      piece_start = here;
    }
  }
  if (piece_start != std::string_view::npos) pieces.push_back(line.substr(piece_start));
  return pieces;
}

}  // namespace

std::string oauth_reply() {
  std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: ";
  // The length is counted in bytes from the body itself, so the header stays right when the page
  // text changes.
  reply += std::to_string(OAUTH_REPLY_BODY.size());
  reply += "\r\nConnection: close\r\n\r\n";
  reply += OAUTH_REPLY_BODY;
  return reply;
}

std::string decode_query_value(std::string_view value) {
  // "+" becomes a space before the escapes are decoded, so an escaped "%2B" stays a plus sign.
  std::string spaced(value);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  std::string out;
  // Each decoded octet is written as the code point of that number, so the result is valid UTF-8
  // whatever the escapes held. The cast keeps octets from 0x80 up from turning negative.
  for (const char octet : text::percent_decode(spaced)) append_code_point(out, static_cast<unsigned char>(octet));
  return out;
}

std::optional<std::string> extract_oauth_code(std::string_view request) {
  // The views below point into this string; the code is returned as a copy, so nothing refers to
  // it afterwards.
  const std::string text = utf8::decode_lossy(request);
  std::string_view line = std::string_view(text).substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);

  const std::vector<std::string_view> pieces = split_white_space(line);
  if (pieces.size() < 2) return std::nullopt;
  const std::string_view target = pieces[1];

  const size_t question = target.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(question + 1);
  // A second '?' ends the query: "/cb?code=a?b" gives "a".
  query = query.substr(0, query.find('?'));

  while (true) {
    const size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    // The first match wins, and names are compared undecoded. "state=1&code=4%2F0" skips one item
    // and returns "4/0". A bare "code=" returns an empty string, which is not the same as nullopt.
    if (item.starts_with("code=")) return decode_query_value(item.substr(5));
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

OAuthAnswer answer_oauth_request(std::string_view request) { return {oauth_reply(), extract_oauth_code(request)}; }

}  // namespace qlm::oauth
