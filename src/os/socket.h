#pragma once
// Minimal blocking TCP over IPv4, enough for a one-shot loopback listener. The POSIX
// implementation is posix/socket_posix.cpp. Errors are the system's own descriptions.

#include "common/outcome.h"
#include "os/posix/unique_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qlm::os {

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
  explicit TcpStream(posix::UniqueFd fd) : fd_(std::move(fd)) {}
  posix::UniqueFd fd_;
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
  TcpListener(posix::UniqueFd fd, uint16_t port) : fd_(std::move(fd)), port_(port) {}
  posix::UniqueFd fd_;
  uint16_t port_ = 0;
};

}  // namespace qlm::os
