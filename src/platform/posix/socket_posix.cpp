/*
 * TCP streams and listeners over POSIX sockets. Each object owns one descriptor, with -1 for none:
 * a move leaves -1 behind, and closing, destroying and assigning over an object all go through
 * close_fd. A listener comes from bind and hands out streams through accept. Reads, writes and
 * accepts cut short by a signal are repeated; other failures come back as nullopt, false or a text
 * with the error number.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace qlm::platform {
namespace {

std::string describe_os_error(int error_number) {
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

// Takes the descriptor by reference to set it to -1, so a second close does nothing; the system
// may already have given the old number to another file.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

TcpStream::TcpStream(TcpStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
  // Without this test a self-move would close the descriptor the object is meant to keep.
  if (this != &other) {
    close_fd(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

TcpStream::~TcpStream() { close_fd(fd_); }

void TcpStream::close() { close_fd(fd_); }

std::optional<std::string> TcpStream::read_once(size_t max_bytes) {
  std::string buffer(max_bytes, '\0');
  ssize_t received;
  do {
    received = ::recv(fd_, buffer.data(), buffer.size(), 0);
  } while (received < 0 && errno == EINTR);
  // Only a negative count is a failure; 0 means the peer has finished sending and gives an empty
  // string.
  if (received < 0) return std::nullopt;
  buffer.resize(static_cast<size_t>(received));
  return buffer;
}

bool TcpStream::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
  if (this != &other) {
    close_fd(fd_);
    fd_ = std::exchange(other.fd_, -1);
    port_ = other.port_;
  }
  return *this;
}

TcpListener::~TcpListener() { close_fd(fd_); }

void TcpListener::close() { close_fd(fd_); }

BindOutcome TcpListener::bind(const std::string& ipv4_address, uint16_t port, int backlog) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, ipv4_address.c_str(), &address.sin_addr) != 1) {
    return {std::nullopt, "invalid IPv4 address: " + ipv4_address};
  }
  // SOCK_CLOEXEC keeps a program started later from inheriting the descriptor and holding the port
  // open.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {std::nullopt, describe_os_error(errno)};
  // Lets the port be bound again while the last served connection sits in TIME_WAIT. On Linux
  // this does not let a second socket listen on a port that is still being listened on.
  const int reuse = 1;
  socklen_t length = sizeof address;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved first because close may overwrite errno.
    const int error_number = errno;
    close_fd(fd);
    return {std::nullopt, describe_os_error(error_number)};
  }
  // getsockname has replaced the requested port with the bound one, so port 0 reports the port the
  // system chose.
  return {TcpListener(fd, ntohs(address.sin_port)), {}};
}

AcceptOutcome TcpListener::accept() {
  int connection;
  do {
    // Accepted sockets do not take over the listener's close-on-exec flag, so it is asked for
    // again here.
    connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  } while (connection < 0 && errno == EINTR);
  if (connection < 0) return {std::nullopt, describe_os_error(errno)};
  return {TcpStream(connection), {}};
}

}  // namespace qlm::platform
