// Fuzz target: the loopback authorization listener's reading of the one request it receives.
// Every input is tried twice:
//  - as raw request bytes: the reply is always the fixed page, and a code handed on is valid
//    UTF-8 and comes from a first line that has a "code=" in it;
//  - as the recipe for a redirect built around a known code (each byte of it escaped or not,
//    spaces as "+", parameters before and after it, a second "code=", any line end, any
//    headers): exactly that code comes back, each octet as the character U+0000-U+00FF.
//
// Build and run with scripts/fuzz.sh (clang's libFuzzer).

#include "commands/oauth/oauth_request.h"
#include "fuzz_checks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

using namespace qlm;

namespace {

const std::string kBody =
    "<html><body style='font-family:sans-serif;padding:40px'><h2>Authentication successful!</h2>"
    "<p>You can close this window and return to Quillmont.</p></body></html>";
const std::string kReply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(kBody.size()) + "\r\nConnection: close\r\n\r\n" + kBody;

// Characters a query value may carry unescaped: visible ASCII that means nothing to the
// listener's reading of the query.
bool stands_for_itself(unsigned char c) {
  return c > 0x20 && c < 0x7F && c != '%' && c != '+' && c != '&' && c != '?';
}

std::string escaped(unsigned char c, bool lower_case) {
  const char* digits = lower_case ? "0123456789abcdef" : "0123456789ABCDEF";
  return {'%', digits[c >> 4], digits[c & 0xF]};
}

// Text that stands for itself, for the parts around the code.
std::string plain(std::string text) {
  for (char& c : text) {
    if (!stands_for_itself(static_cast<unsigned char>(c))) c = '_';
  }
  return text;
}

// The code as the page must receive it: each octet becomes the character of that number.
std::string as_latin1(std::string_view octets) {
  std::string out;
  for (const char octet : octets) {
    const auto c = static_cast<unsigned char>(octet);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void check_any_bytes(std::string_view request) {
  const oauth::OAuthAnswer answer = oauth::answer_oauth_request(request);
  fuzz::require(answer.reply == kReply, "the reply is the fixed page");
  if (!answer.code) return;
  fuzz::require(fuzz::is_valid_utf8(*answer.code), "the code is valid UTF-8");
  fuzz::require(request.substr(0, request.find('\n')).find("code=") != std::string_view::npos,
                "a code comes from a first line with \"code=\" in it");
}

void check_built_redirect(FuzzedDataProvider& input) {
  const std::string code = input.ConsumeRandomLengthString(2048);
  std::string value;
  for (const char octet : code) {
    const auto c = static_cast<unsigned char>(octet);
    const int form = input.ConsumeIntegralInRange(0, 2);
    if (c == ' ' && form == 0) {
      value += '+';
    } else if (stands_for_itself(c) && form < 2) {
      value += octet;
    } else {
      value += escaped(c, form == 1);
    }
  }

  static constexpr const char* kGaps[] = {" ", "  ", "\t", " \t ", "\xC2\xA0", "\xE3\x80\x80"};
  static constexpr const char* kLineEnds[] = {"\r\n", "\n", ""};
  std::string query;
  for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) query += "x" + plain(input.ConsumeRandomLengthString(64)) + "&";
  query += "code=" + value;
  if (input.ConsumeBool()) query += "&code=second";
  if (input.ConsumeBool()) query += "&" + plain(input.ConsumeRandomLengthString(64));
  if (input.ConsumeBool()) query += "?" + plain(input.ConsumeRandomLengthString(64));

  const std::string path = "/" + plain(input.ConsumeRandomLengthString(64));
  const std::string gap = input.PickValueInArray(kGaps);
  const std::string line_end = input.PickValueInArray(kLineEnds);
  std::string request = "GET" + gap + path + "?" + query + gap + "HTTP/1.1" + line_end;
  if (!line_end.empty()) request += input.ConsumeRemainingBytesAsString();  // headers: any bytes

  const oauth::OAuthAnswer answer = oauth::answer_oauth_request(request);
  fuzz::require(answer.reply == kReply, "the reply is the fixed page");
  fuzz::require(answer.code == as_latin1(code), "the first code parameter, decoded, is handed on");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_any_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider input(data, size);
  check_built_redirect(input);
  return 0;
}
