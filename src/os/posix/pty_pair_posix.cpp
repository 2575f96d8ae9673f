// POSIX (Linux) pseudo-terminal: the terminal pair. It comes from posix_openpt/grantpt/unlockpt;
// the terminal side is opened with TIOCGPTPEER when the kernel has it, else by name. Every
// descriptor is opened close-on-exec.

#include "common/os_error.h"
#include "os/posix/pty_posix.h"

#include <cerrno>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qlm::os {

using posix::UniqueFd;

// A close-on-exec duplicate of `fd`.
Outcome<UniqueFd> pty_dup(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return Outcome<UniqueFd>::error(os_error_text(errno));
  return Outcome<UniqueFd>::ok(UniqueFd(copy));
}

namespace {

class PosixReader final : public PtyReader {
 public:
  PosixReader(UniqueFd fd, UniqueFd wake) : fd_(std::move(fd)), wake_(std::move(wake)) {}

  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    for (;;) {
      pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
      const int r = ::poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (fds[1].revents != 0) return 0;  // interrupted
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::read(fd_.get(), buffer, size);
      if (n > 0) return n;
      if (n == 0) return 0;
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EIO) return 0;  // every slave descriptor is closed: end of stream
      return -1;
    }
  }

  void interrupt() override {
    const uint64_t one = 1;
    // An eventfd write fails only when the counter would overflow; it stays readable anyway.
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

 private:
  UniqueFd fd_;
  UniqueFd wake_;
};

class PosixWriter final : public PtyWriter {
 public:
  // `fd` is non-blocking, so a write takes what the terminal accepts now and no more.
  PosixWriter(UniqueFd fd, UniqueFd wake) : fd_(std::move(fd)), wake_(std::move(wake)) {}

  Outcome<void> write_all(std::string_view bytes) override {
    while (!bytes.empty()) {
      pollfd fds[2] = {{fd_.get(), POLLOUT, 0}, {wake_.get(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return Outcome<void>::error(os_error_text(errno));
      }
      if (fds[1].revents != 0) return Outcome<void>::error("The terminal's input was closed");
      if (fds[0].revents == 0) continue;
      const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Outcome<void>::error(os_error_text(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return Outcome<void>::ok();
  }

  void interrupt() override {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

 private:
  UniqueFd fd_;
  UniqueFd wake_;
};

class PosixMaster final : public PtyMaster {
 public:
  explicit PosixMaster(UniqueFd fd) : fd_(std::move(fd)) {}

  Outcome<void> resize(PtySize size) override {
    winsize ws{};
    ws.ws_row = size.rows;
    ws.ws_col = size.cols;
    if (::ioctl(fd_.get(), TIOCSWINSZ, &ws) != 0) return Outcome<void>::error(os_error_text(errno));
    return Outcome<void>::ok();
  }

  PtyInterruptKeys interrupt_keys() override {
    PtyInterruptKeys found;
    termios attrs{};
    // On the controlling side this answers the terminal side's settings.
    if (::tcgetattr(fd_.get(), &attrs) != 0) return found;
    const auto enabled = [](cc_t c) { return c != _POSIX_VDISABLE; };
    if ((attrs.c_lflag & ISIG) != 0 && (attrs.c_lflag & NOFLSH) == 0) {
      for (const int key : {VINTR, VQUIT, VSUSP}) {
        if (enabled(attrs.c_cc[key])) found.keys += static_cast<char>(attrs.c_cc[key]);
      }
    }
    if ((attrs.c_lflag & ICANON) != 0 && (attrs.c_lflag & IEXTEN) != 0 && enabled(attrs.c_cc[VLNEXT])) {
      found.literal_next = static_cast<char>(attrs.c_cc[VLNEXT]);
    }
    return found;
  }

  Outcome<std::shared_ptr<PtyReader>> clone_reader() override {
    using Out = Outcome<std::shared_ptr<PtyReader>>;
    auto fd = pty_dup(fd_.get());
    if (!fd) return Out::error(fd.error_text());
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return Out::error(os_error_text(errno));
    return Out::ok(std::make_shared<PosixReader>(std::move(fd.value()), std::move(wake)));
  }

  Outcome<std::unique_ptr<PtyWriter>> take_writer() override {
    using Out = Outcome<std::unique_ptr<PtyWriter>>;
    auto fd = pty_dup(fd_.get());
    if (!fd) return Out::error(fd.error_text());
    // The flag belongs to the terminal's one open file, which the reader shares: its reads wait
    // in poll() and take EAGAIN as nothing yet.
    const int flags = ::fcntl(fd.value().get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.value().get(), F_SETFL, flags | O_NONBLOCK) != 0) return Out::error(os_error_text(errno));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return Out::error(os_error_text(errno));
    return Out::ok(std::make_unique<PosixWriter>(std::move(fd.value()), std::move(wake)));
  }

 private:
  UniqueFd fd_;
};

}  // namespace

Outcome<PtyPair> open_pty(PtySize size) {
  using Out = Outcome<PtyPair>;
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master) return Out::error(os_error_text(errno));
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return Out::error(os_error_text(errno));

  UniqueFd slave;
#ifdef TIOCGPTPEER
  slave = UniqueFd(::ioctl(master.get(), TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC));
#endif
  if (!slave) {
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) != 0) return Out::error(os_error_text(errno));
    slave = UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave) return Out::error(os_error_text(errno));
  }

  // The client's widget speaks UTF-8: let the line editor erase whole characters.
  termios attrs{};
  if (::tcgetattr(slave.get(), &attrs) == 0) {
    attrs.c_iflag |= IUTF8;
    ::tcsetattr(slave.get(), TCSANOW, &attrs);
  }

  PtyPair pair;
  pair.master = std::make_unique<PosixMaster>(std::move(master));
  const Outcome<void> resized = pair.master->resize(size);
  if (!resized) return Out::error(resized.error_text());
  pair.slave = make_pty_slave(std::move(slave));
  return Out::ok(std::move(pair));
}

}  // namespace qlm::os
