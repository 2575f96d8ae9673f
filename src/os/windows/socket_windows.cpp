// Winsock. The listener takes its port with SO_EXCLUSIVEADDRUSE: on Windows SO_REUSEADDR would
// let another socket bind the same port and take the browser's redirect.

#include "os/socket.h"

#include "os/windows/win_support.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <utility>

namespace qlm::os {

using windows::error_text_with_number;

namespace {

SOCKET socket_of(const OwnedSocket& socket) { return static_cast<SOCKET>(socket.native()); }

// Winsock needs one start per process before any call; it is never stopped.
int start_winsock() {
  // The initializer of a function's static runs once, even when several threads get here first. A
  // failed start is therefore not tried again: later callers get the same error number.
  static const int result = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data);
  }();
  return result;
}

}  // namespace

// Marking the socket as kNone makes a second reset do nothing; closing the same number twice could
// hit a socket opened in between.
void OwnedSocket::reset() {
  if (native_ != kNone) ::closesocket(static_cast<SOCKET>(native_));
  native_ = kNone;
}

void TcpStream::close() { socket_.reset(); }

// An empty string means the peer has finished sending (recv gave 0), while nullopt means recv
// failed. `max_bytes` has to fit in an int, the type recv takes its length in.
std::optional<std::string> TcpStream::read_once(size_t max_bytes) {
  std::string buffer(max_bytes, '\0');
  const int received = ::recv(socket_of(socket_), buffer.data(), static_cast<int>(buffer.size()), 0);
  if (received == SOCKET_ERROR) return std::nullopt;
  buffer.resize(static_cast<size_t>(received));
  return buffer;
}

bool TcpStream::write_all(std::string_view bytes) {
  // Winsock raises no signal when the peer is gone; send just fails.
  while (!bytes.empty()) {
    // send takes an int length, so the size is cut to at most 1 MiB before the cast.
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20));
    const int sent = ::send(socket_of(socket_), bytes.data(), chunk, 0);
    if (sent == SOCKET_ERROR || sent <= 0) return false;
    // send may take fewer bytes than it was offered: if 300 of 1000 went out, the next turn offers
    // the remaining 700.
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void TcpListener::close() { socket_.reset(); }

Outcome<TcpListener> TcpListener::bind(const std::string& ipv4_address, uint16_t port, int backlog) {
  using Out = Outcome<TcpListener>;
  // WSAStartup returns its error number directly; WSAGetLastError cannot be relied on when Winsock
  // has not started.
  if (const int started = start_winsock(); started != 0) return Out::error(error_text_with_number(started));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, ipv4_address.c_str(), &address.sin_addr) != 1) {
    return Out::error("invalid IPv4 address: " + ipv4_address);
  }
  // WSA_FLAG_NO_HANDLE_INHERIT: no program started later holds the port open.
  OwnedSocket socket(static_cast<std::intptr_t>(
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)));
  if (socket_of(socket) == INVALID_SOCKET) return Out::error(error_text_with_number(::WSAGetLastError()));
  const BOOL exclusive = TRUE;
  int length = sizeof address;
  // The order matters: the exclusive option works only when set before bind, and getsockname needs
  // a bound socket. The chain stops at the first failure, so WSAGetLastError below speaks of that
  // call.
  if (::setsockopt(socket_of(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0 ||
      ::bind(socket_of(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket_of(socket), backlog) != 0 ||
      ::getsockname(socket_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Out::error(error_text_with_number(::WSAGetLastError()));
  }
  // getsockname has overwritten `address` with the bound one, so a request for port 0 reports the
  // port the system picked. ntohs undoes the network byte order.
  return Out::ok(TcpListener(std::move(socket), ntohs(address.sin_port)));
}

Outcome<TcpStream> TcpListener::accept() {
  const SOCKET connection = ::accept(socket_of(socket_), nullptr, nullptr);
  if (connection == INVALID_SOCKET) return Outcome<TcpStream>::error(error_text_with_number(::WSAGetLastError()));
  return Outcome<TcpStream>::ok(TcpStream(OwnedSocket(static_cast<std::intptr_t>(connection))));
}

}  // namespace qlm::os
