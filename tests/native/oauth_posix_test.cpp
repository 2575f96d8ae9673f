// start_oauth_server on its fixed port 8080, with its messages on standard error (POSIX: the
// port is shared with other test processes through a lock file, and standard error is read
// through a pipe).

#include "commands/oauth/oauth_listener.h"
#include "support/oauth_recorder.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using qlm::Json;
using qlm::test::LoopbackClient;

using qlm::test::kReply;
using qlm::test::Recorder;
using qlm::test::request_for;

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

    std::unique_ptr<LoopbackClient> client;
    for (int attempt = 0; attempt < 3000 && !client; ++attempt) {
      client = LoopbackClient::connect(8080);
      if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(client) << "the listener never came up";
    client->send(request_for("/oauth2callback?code=" + code));
    EXPECT_EQ(client->read_to_end(), kReply);
    ASSERT_TRUE(recorder.wait_for_event());
    EXPECT_EQ(recorder.events()[0], (std::pair<std::string, Json>{"youtube-oauth-code", code}));
    // The event is the listener's last act: it has closed its port by now.
    EXPECT_FALSE(LoopbackClient::connect(8080));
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
