// The Windows build's HTTPS POST (http_post.h) through WinHTTP, the system's HTTP client:
// certificates are checked against the system's trusted roots, the system's proxy settings
// apply, redirects are not followed and there is no time limit.

#include "commands/assistant/http_post.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <string_view>

namespace qlm::assistant {
namespace {

// Closes a WinHTTP handle. In post the session, connection and request are declared in that order,
// so they close in reverse, children before parents.
struct InternetDeleter {
  void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetDeleter>;

// Converts UTF-8 to UTF-16 in two passes: the first call only measures, the second fills the
// string. Empty text returns early because MultiByteToWideChar treats a zero length as an error.
std::wstring widen(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// Looks the code up in winhttp.dll's message table, which holds WinHTTP's own errors, and in the
// system's. Line breaks are dropped and each non-ASCII unit becomes '?', so the result is plain
// ASCII. If no text is found for 99999, say, the answer is "WinHTTP error 99999".
std::string describe(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        ::GetModuleHandleW(L"winhttp.dll"), error, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  for (DWORD i = 0; i < length; ++i) {
    if (buffer[i] != L'\r' && buffer[i] != L'\n') text.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?');
  }
  // FormatMessageW allocated the buffer itself, and such a buffer must be released with LocalFree.
  if (buffer != nullptr) ::LocalFree(buffer);
  return text.empty() ? "WinHTTP error " + std::to_string(error) : text;
}

}  // namespace

HttpExchange post(const std::string& url, const std::vector<std::string>& headers, const std::string& body) {
  HttpExchange exchange;
  // Takes the code as an argument so that GetLastError is read before the calls in describe can
  // overwrite it.
  const auto fail = [&exchange](DWORD error) {
    exchange.transport_error = describe(error);
    return exchange;
  };
  const std::wstring wide_url = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A non-zero length with a null pointer asks WinHttpCrackUrl for pointers into wide_url instead
  // of copies. The parts are not zero-terminated, so the lines below copy them by length.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return fail(::GetLastError());
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  // The extra info is the part from '?' onwards, which belongs to the request target.
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  Internet session(::WinHttpOpen(L"qlm-student", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
  // Windows versions before 8.1 do not know the automatic proxy type, so a failed open is tried
  // again with the older default setting.
  if (!session) session.reset(::WinHttpOpen(L"qlm-student", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                            WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return fail(::GetLastError());
  ::WinHttpSetTimeouts(session.get(), 0, 0, 0, 0);
  Internet connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return fail(::GetLastError());
  Internet request(::WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return fail(::GetLastError());
  // A 3xx answer is therefore returned as it is, and interpret_exchange reports it as an API
  // error.
  DWORD no_redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &no_redirects, sizeof no_redirects);

  std::wstring header_block;
  for (const std::string& header : headers) {
    // "name;" is how callers ask for a header sent empty: WinHTTP writes it "name:".
    const bool empty = !header.empty() && header.back() == ';' && header.find(':') == std::string::npos;
    // "x-api-key;" becomes "x-api-key:", while "x-api-key: abc;" contains a colon and passes
    // unchanged. Each header ends in CRLF, the separator WinHTTP expects.
    header_block += widen(empty ? header.substr(0, header.size() - 1) + ":" : header) + L"\r\n";
  }
  // The length -1 tells WinHTTP that the header block is zero-terminated. The whole body goes
  // along with this call, so the total length equals the body size and no separate write follows.
  if (!::WinHttpSendRequest(request.get(), header_block.c_str(), static_cast<DWORD>(-1),
                            const_cast<char*>(body.data()), static_cast<DWORD>(body.size()),
                            static_cast<DWORD>(body.size()), 0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr)) {
    return fail(::GetLastError());
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  // If the query fails the status stays 0, which interpret_exchange treats as no response.
  if (::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    exchange.status = static_cast<long>(status);
  }
  for (;;) {
    char buffer[16384];
    DWORD read = 0;
    // A failed read keeps the status and the bytes so far; the error set beside them marks the
    // body as incomplete.
    if (!::WinHttpReadData(request.get(), buffer, sizeof buffer, &read)) {
      exchange.transport_error = describe(::GetLastError());
      break;
    }
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) break;
    exchange.body.append(buffer, read);
  }
  return exchange;
}

}  // namespace qlm::assistant
