// The loopback authorization listener over real sockets: code extraction, the reply bytes,
// one connection per listener, address reuse and the bind message.

#include "commands/oauth/oauth_listener.h"
#include "commands/oauth/oauth_request.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qlm::Json;

const std::string kBody =
    "<html><body style='font-family:sans-serif;padding:40px'><h2>Authentication successful!</h2><p>You can close "
    "this window and return to Quillmont.</p></body></html>";
const std::string kReply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                           std::to_string(kBody.size()) + "\r\nConnection: close\r\n\r\n" + kBody;

// Collects what the listener emits and reports, from its thread. The state is shared with
// the callbacks, so a detached listener finishing late never touches a dead recorder.
class Recorder {
 public:
  qlm::EmitEvent emitter() {
    return [state = state_](const std::string& name, const Json& payload) {
      std::lock_guard lock(state->mutex);
      state->events.emplace_back(name, payload);
      state->changed.notify_all();
    };
  }
  qlm::oauth::ReportError reporter() {
    return [state = state_](const std::string& message) {
      std::lock_guard lock(state->mutex);
      state->messages.push_back(message);
    };
  }
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(state_->mutex);
    return state_->events;
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(state_->mutex);
    return state_->messages;
  }
  // For the detached listener of start_oauth_server, which nobody can join.
  bool wait_for_event() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(30), [this] { return !state_->events.empty(); });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, Json>> events;
    std::vector<std::string> messages;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

int connect_to(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Only a guard against a hang when something is broken; no result depends on it.
  const timeval patience{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error_number = errno;
    ::close(fd);
    errno = error_number;
    return -1;
  }
  return fd;
}

// Sends the request in one piece and reads the whole reply, leaving the listener to close
// first as a browser does (so the listener's side is the one left lingering in TIME_WAIT).
// An empty request is a connection the client shuts down at once.
std::string send_and_read_reply(int fd, const std::string& request) {
  if (request.empty()) ::shutdown(fd, SHUT_WR);
  else ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return reply;
}

qlm::os::TcpListener bind_free_port() {
  qlm::Outcome<qlm::os::TcpListener> bound = qlm::os::TcpListener::bind("127.0.0.1", 0, 128);
  if (!bound) throw std::runtime_error(bound.error_text());
  return std::move(bound.value());
}

// One listener served on its own thread, as start_oauth_server does, but on a free port.
struct ServedRequest {
  std::string reply;
  std::vector<std::pair<std::string, Json>> events;
  std::vector<std::string> messages;
  uint16_t port = 0;
};

ServedRequest serve(const std::string& request) {
  Recorder recorder;
  qlm::os::TcpListener listener = bind_free_port();
  ServedRequest served;
  served.port = listener.port();
  std::thread thread(qlm::oauth::serve_one_request, std::move(listener), recorder.emitter(), recorder.reporter());
  const int fd = connect_to(served.port);
  served.reply = fd >= 0 ? send_and_read_reply(fd, request) : "connect failed";
  thread.join();
  served.events = recorder.events();
  served.messages = recorder.messages();
  return served;
}

struct CodeCase {
  const char* name;
  std::string request;
  std::optional<std::string> code;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

std::string request_for(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: test\r\n\r\n";
}

class OAuthCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(OAuthCodes, RepliesAlikeAndEmitsTheDecodedCode) {
  const CodeCase& c = GetParam();
  const ServedRequest served = serve(c.request);

  EXPECT_EQ(served.reply, kReply);
  EXPECT_TRUE(served.messages.empty());
  if (c.code) {
    ASSERT_EQ(served.events.size(), 1u);
    EXPECT_EQ(served.events[0].first, "youtube-oauth-code");
    EXPECT_EQ(served.events[0].second, Json(*c.code));
  } else {
    EXPECT_TRUE(served.events.empty()) << served.events[0].second.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    RequestLines, OAuthCodes,
    ::testing::Values(
        CodeCase{"escaped_slash", request_for("/?code=4%2F0Ab&scope=x"), "4/0Ab"},
        CodeCase{"plus_is_space", request_for("/cb?state=s&code=a+b"), "a b"},
        CodeCase{"error_instead_of_code", request_for("/cb?error=access_denied"), std::nullopt},
        CodeCase{"empty_code", request_for("/cb?code="), ""},
        CodeCase{"percent_without_hex_digits", request_for("/cb?code=%zz1"), "%zz1"},
        CodeCase{"percent_at_end", request_for("/cb?code=ab%4"), "ab%4"},
        CodeCase{"lone_percent", request_for("/cb?code=%"), "%"},
        CodeCase{"escapes_in_either_case", request_for("/cb?code=%41%6a%2B"), "Aj+"},
        CodeCase{"escaped_octet_is_one_character", request_for("/cb?code=%E9"), "\u00E9"},
        CodeCase{"raw_octets_are_one_character_each", request_for("/cb?code=\xC3\xA9"), "\u00C3\u00A9"},
        CodeCase{"invalid_utf8_replaced_first", request_for("/cb?code=a\xFF"), "a\u00EF\u00BF\u00BD"},
        CodeCase{"query_ends_at_second_question_mark", request_for("/cb?code=x?code=y"), "x"},
        CodeCase{"first_code_item_wins", request_for("/cb?code=1&code=2"), "1"},
        CodeCase{"item_must_start_with_code", request_for("/cb?xcode=1&code=2"), "2"},
        CodeCase{"no_query", request_for("/callback"), std::nullopt},
        CodeCase{"favicon", request_for("/favicon.ico"), std::nullopt},
        CodeCase{"only_first_line_counts", "GET /cb HTTP/1.1\r\nReferer: /x?code=no\r\n\r\n", std::nullopt},
        CodeCase{"runs_of_white_space", "GET \t  /cb?code=t \t HTTP/1.1\r\n\r\n", "t"},
        CodeCase{"unicode_white_space_splits", "GET\u00A0/cb?code=nb HTTP/1.1\r\n\r\n", "nb"},
        CodeCase{"no_line_feed_at_all", "GET /cb?code=whole", "whole"},
        CodeCase{"carriage_return_dropped", "GET /cb?code=cr\r\n", "cr"},
        CodeCase{"single_piece", "GET\r\n\r\n", std::nullopt},
        CodeCase{"empty_request", "", std::nullopt}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(OAuthListener, ReadsOnceAndCutsAtTheBuffer) {
  // The code lies beyond the 8192 bytes of the single read.
  const ServedRequest served = serve(request_for("/cb?pad=" + std::string(9000, 'p') + "&code=late"));
  EXPECT_TRUE(served.events.empty());
  EXPECT_TRUE(served.messages.empty());
}

TEST(OAuthListener, ConnectionResetBeforeTheRequestEndsSilently) {
  Recorder recorder;
  qlm::os::TcpListener listener = bind_free_port();
  const uint16_t port = listener.port();
  const int fd = connect_to(port);
  ASSERT_GE(fd, 0);
  const linger abort_on_close{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  ::close(fd);  // sends a reset instead of a request

  qlm::oauth::serve_one_request(std::move(listener), recorder.emitter(), recorder.reporter());
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_TRUE(recorder.messages().empty());
  EXPECT_LT(connect_to(port), 0) << "the listener must be closed";
}

TEST(OAuthListener, ServesOneConnectionThenThePortIsFreeAgain) {
  const ServedRequest first = serve(request_for("/cb?code=one"));
  ASSERT_EQ(first.events.size(), 1u);

  // Nothing listens any more: the system refuses the next connection.
  EXPECT_LT(connect_to(first.port), 0);
  EXPECT_EQ(errno, ECONNREFUSED);

  // The served connection still lingers on our side, yet the same port binds again at once.
  Recorder recorder;
  std::thread again(qlm::oauth::run_oauth_listener, "127.0.0.1", first.port, recorder.emitter(), recorder.reporter());
  int fd = -1;
  for (int attempt = 0; attempt < 3000 && fd < 0 && recorder.messages().empty(); ++attempt) {
    fd = connect_to(first.port);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd >= 0) {
    EXPECT_EQ(send_and_read_reply(fd, request_for("/cb?code=two")), kReply);
  }
  again.join();
  EXPECT_TRUE(recorder.messages().empty()) << recorder.messages()[0];
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].second, "two");
}

TEST(OAuthListener, PortTakenByALiveListenerGivesTheBindMessage) {
  const qlm::os::TcpListener holder = bind_free_port();
  Recorder recorder;
  qlm::oauth::run_oauth_listener("127.0.0.1", holder.port(), recorder.emitter(), recorder.reporter());
  EXPECT_EQ(recorder.messages(), std::vector<std::string>{"OAuth server bind error: Address already in use (os error 98)"});
  EXPECT_TRUE(recorder.events().empty());
}

// ---- the command itself, on 127.0.0.1:8080 ----

// ctest may run test processes side by side; the lock file keeps every test that needs the
// fixed port 8080 to itself.
class OAuthCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    port_lock_ = ::open("/tmp/qlm-test-port-8080.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(port_lock_, 0);
    ASSERT_EQ(::flock(port_lock_, LOCK_EX), 0);
    qlm::Outcome<qlm::os::TcpListener> probe = qlm::os::TcpListener::bind("127.0.0.1", 8080, 1);
    if (!probe) GTEST_SKIP() << "port 8080 is in use on this machine: " << probe.error_text();
  }
  void TearDown() override {
    if (port_lock_ >= 0) ::close(port_lock_);  // releases the lock
  }

 private:
  int port_lock_ = -1;
};

TEST_F(OAuthCommand, AnswersAtOnceThenServesOneRequestOnPort8080) {
  for (const std::string code : {"first", "second"}) {  // the second round binds again at once
    Recorder recorder;
    const qlm::CommandResult result = qlm::oauth::start_oauth_server(recorder.emitter());
    ASSERT_TRUE(result.is_ok());
    EXPECT_TRUE(result.value().is_null());

    int fd = -1;
    for (int attempt = 0; attempt < 3000 && fd < 0; ++attempt) {
      fd = connect_to(8080);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0) << "the listener never came up";
    EXPECT_EQ(send_and_read_reply(fd, request_for("/oauth2callback?code=" + code)), kReply);
    ASSERT_TRUE(recorder.wait_for_event());
    EXPECT_EQ(recorder.events()[0], (std::pair<std::string, Json>{"youtube-oauth-code", code}));
    // The event is the listener's last act: it has closed its port by now.
    EXPECT_LT(connect_to(8080), 0);
  }
}

TEST_F(OAuthCommand, BindFailureIsWrittenToStandardError) {
  const qlm::Outcome<qlm::os::TcpListener> holder = qlm::os::TcpListener::bind("127.0.0.1", 8080, 1);
  ASSERT_TRUE(holder) << holder.error_text();

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  std::fflush(stderr);
  const int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(pipe_fds[1], STDERR_FILENO);
  ::close(pipe_fds[1]);

  Recorder recorder;
  const qlm::CommandResult result = qlm::oauth::start_oauth_server(recorder.emitter());

  std::string written;
  pollfd readable{pipe_fds[0], POLLIN, 0};
  char c;
  while (written.find('\n') == std::string::npos && ::poll(&readable, 1, 30000) == 1 &&
         ::read(pipe_fds[0], &c, 1) == 1) {
    written.push_back(c);
  }
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  ::close(pipe_fds[0]);

  EXPECT_TRUE(result.is_ok());
  EXPECT_EQ(written, "OAuth server bind error: Address already in use (os error 98)\n");
  EXPECT_TRUE(recorder.events().empty());
}

}  // namespace
