// The loopback authorization listener over real sockets: code extraction, the reply bytes,
// one connection per listener, address reuse and the bind message. The command on its fixed
// port 8080 is tested in oauth_posix_test.cpp.

#include "commands/oauth/oauth_listener.h"
#include "commands/oauth/oauth_request.h"
#include "support/oauth_recorder.h"
#include "support/test_platform.h"

#include <gtest/gtest.h>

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

using qlm::test::LoopbackClient;
using qlm::test::kReply;
using qlm::test::Recorder;
using qlm::test::request_for;

// Sends the request in one piece and reads the whole reply, leaving the listener to close
// first as a browser does (so the listener's side is the one left lingering in TIME_WAIT).
// An empty request is a connection the client shuts down at once.
std::string send_and_read_reply(LoopbackClient& client, const std::string& request) {
  if (request.empty()) client.shut_down_sending();
  else client.send(request);
  return client.read_to_end();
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
  const auto client = LoopbackClient::connect(served.port);
  served.reply = client ? send_and_read_reply(*client, request) : "connect failed";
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
  const auto client = LoopbackClient::connect(port);
  ASSERT_TRUE(client);
  client->reset();  // sends a reset instead of a request

  qlm::oauth::serve_one_request(std::move(listener), recorder.emitter(), recorder.reporter());
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_TRUE(recorder.messages().empty());
  EXPECT_FALSE(LoopbackClient::connect(port)) << "the listener must be closed";
}

TEST(OAuthListener, ServesOneConnectionThenThePortIsFreeAgain) {
  const ServedRequest first = serve(request_for("/cb?code=one"));
  ASSERT_EQ(first.events.size(), 1u);

  // Nothing listens any more: the system refuses the next connection.
  EXPECT_FALSE(LoopbackClient::connect(first.port));

  // The served connection still lingers on our side, yet the same port binds again at once.
  Recorder recorder;
  std::thread again(qlm::oauth::run_oauth_listener, "127.0.0.1", first.port, recorder.emitter(), recorder.reporter());
  std::unique_ptr<LoopbackClient> client;
  for (int attempt = 0; attempt < 3000 && !client && recorder.messages().empty(); ++attempt) {
    client = LoopbackClient::connect(first.port);
    if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (client) {
    EXPECT_EQ(send_and_read_reply(*client, request_for("/cb?code=two")), kReply);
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
  EXPECT_EQ(recorder.messages(), std::vector<std::string>{"OAuth server bind error: " + qlm::test::address_in_use_text()});
  EXPECT_TRUE(recorder.events().empty());
}

}  // namespace
