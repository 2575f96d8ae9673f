/*
 * Blocking IPv4 TCP on POSIX sockets, with each descriptor held by an OwnedSocket so that early
 * returns close it. bind() makes a listener, and accept() waits on it and wraps a new connection
 * in a TcpStream for receiving and sending. Waits interrupted by a signal are started again; other
 * failures end the call and go back to the caller.
 */
#include "os/socket.h"

#include "common/os_error.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace qlm::os {

void OwnedSocket::reset() {
  if (native_ != kNone) ::close(static_cast<int>(native_));
  // Forgetting the descriptor keeps a second reset or the destructor from closing a number the
  // system has since reused.
  native_ = kNone;
}

namespace {
int fd_of(const OwnedSocket& socket) { return static_cast<int>(socket.native()); }
}  // namespace

void TcpStream::close() { socket_.reset(); }

std::optional<std::string> TcpStream::read_once(size_t max_bytes) {
  std::string buffer(max_bytes, '\0');
  ssize_t received;
  do {
    received = ::recv(fd_of(socket_), buffer.data(), buffer.size(), 0);
  } while (received < 0 && errno == EINTR);
  if (received < 0) return std::nullopt;
  // With max_bytes 4096 and 100 bytes received, the string shrinks to 100; 0 received leaves it
  // empty, which differs from the nullopt of a failure.
  buffer.resize(static_cast<size_t>(received));
  return buffer;
}

bool TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE, which ends the
    // process by default.
    const ssize_t sent = ::send(fd_of(socket_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void TcpListener::close() { socket_.reset(); }

Outcome<TcpListener> TcpListener::bind(const std::string& ipv4_address, uint16_t port, int backlog) {
  using Out = Outcome<TcpListener>;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, ipv4_address.c_str(), &address.sin_addr) != 1) {
    return Out::error("invalid IPv4 address: " + ipv4_address);
  }
  OwnedSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return Out::error(os_error_text_with_number(errno));
  // Lets the port be bound again while the last served connection sits in TIME_WAIT. On Linux
  // this does not let a second socket listen on a port that is still being listened on.
  const int reuse = 1;
  socklen_t length = sizeof address;
  // The chain stops at the first failing call, so errno below belongs to that call. getsockname
  // comes last and overwrites address, which turns a requested port 0 into the port actually
  // assigned.
  if (::setsockopt(fd_of(socket), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      ::bind(fd_of(socket), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd_of(socket), backlog) != 0 ||
      ::getsockname(fd_of(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Out::error(os_error_text_with_number(errno));
  }
  return Out::ok(TcpListener(std::move(socket), ntohs(address.sin_port)));
}

Outcome<TcpStream> TcpListener::accept() {
  int connection;
  do {
    connection = ::accept4(fd_of(socket_), nullptr, nullptr, SOCK_CLOEXEC);
  } while (connection < 0 && errno == EINTR);
  if (connection < 0) return Outcome<TcpStream>::error(os_error_text_with_number(errno));
  return Outcome<TcpStream>::ok(TcpStream(OwnedSocket(connection)));
}

}  // namespace qlm::os
