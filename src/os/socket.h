#pragma once
// Minimal blocking TCP over IPv4, enough for a one-shot loopback listener. The backends are
// posix/socket_posix.cpp and windows/socket_windows.cpp. Errors are the system's own
// descriptions.

#include "common/outcome.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qlm::os {

// One socket of the platform (POSIX: a descriptor; Windows: a SOCKET, whose "none" is the same
// all-ones value), closed when destroyed; movable, not copyable.
class OwnedSocket {
 public:
  static constexpr std::intptr_t kNone = -1;

  OwnedSocket() = default;
  explicit OwnedSocket(std::intptr_t native) : native_(native) {}
  OwnedSocket(OwnedSocket&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
  OwnedSocket& operator=(OwnedSocket&& other) noexcept {
    if (this != &other) {
      reset();
      native_ = std::exchange(other.native_, kNone);
    }
    return *this;
  }
  OwnedSocket(const OwnedSocket&) = delete;
  OwnedSocket& operator=(const OwnedSocket&) = delete;
  ~OwnedSocket() { reset(); }

  std::intptr_t native() const { return native_; }
  bool valid() const { return native_ != kNone; }
  explicit operator bool() const { return valid(); }
  void reset();  // closes the socket; defined by the backend

 private:
  std::intptr_t native_ = kNone;
};

// Both classes close their socket when destroyed; they move, they do not copy.
class TcpStream {
 public:

  // One receive of at most `max_bytes`: what arrived so far, empty once the peer has shut
  // down its side, nothing when the receive failed.
  std::optional<std::string> read_once(size_t max_bytes);

  // Sends everything, retrying partial sends; false when the connection broke. A peer that
  // went away never raises a signal in this process.
  bool write_all(std::string_view bytes);

  void close();

 private:
  friend class TcpListener;
  explicit TcpStream(OwnedSocket socket) : socket_(std::move(socket)) {}
  OwnedSocket socket_;
};

class TcpListener {
 public:

  // Listens on `ipv4_address`:`port` (port 0: any free port). The address may be bound again
  // as soon as an earlier listener on it has closed, even while its last connection lingers;
  // two live listeners still cannot share it.
  static Outcome<TcpListener> bind(const std::string& ipv4_address, uint16_t port, int backlog);

  uint16_t port() const { return port_; }
  Outcome<TcpStream> accept();
  void close();

 private:
  TcpListener(OwnedSocket socket, uint16_t port) : socket_(std::move(socket)), port_(port) {}
  OwnedSocket socket_;
  uint16_t port_ = 0;
};

}  // namespace qlm::os
