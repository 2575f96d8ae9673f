// ask_ta against real local servers started by the test: plain HTTP for the exchange itself,
// HTTPS with a certificate made here to show that certificates are checked.

#include "commands/assistant/ask_ta.h"
#include "commands/assistant/ta_protocol.h"
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qlm::Json;
using qlm::assistant::ask_ta;
using qlm::assistant::TaHistoryEntry;

// Spelled out here and compared exactly with the "system" member of the sent body, so a change of
// wording in the command has to be repeated in this copy.
const std::string kSystemPrompt =
    "You are a helpful TA assistant for a live coding course. Answer questions concisely and helpfully, scoped to "
    "the lesson content below. If you don't know something or it's outside the lesson scope, say so and suggest "
    "asking the instructor.";
// Expected as a successful answer, not an error, when a 2xx reply is valid JSON but has no string
// in the "text" of its first content block.
const std::string kFallback = "Sorry, I couldn't generate a response.";
const std::string kKey = "sk-test-key-123";

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // No value clears the variable, while an empty string sets it to empty; the tests rely on the
  // two being different cases.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  // Guards on the same variable nest: one declared in a test body is destroyed before the
  // fixture's, so each puts back what it found.
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  // A copy would restore the old value a second time, possibly while the other guard is still
  // meant to hold.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the guard; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct ReceivedRequest {
  std::string request_line;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

// The lambda takes unsigned char because tolower is undefined for negative values, which a plain
// char above 0x7F can be.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A loopback server on a free port that answers every request with the same raw bytes.
// With a TLS context it speaks HTTPS.
class LocalServer {
 public:
  // The port is left at 0 so that the kernel picks a free one, and getsockname reads it back for
  // url(). The socket already listens when the constructor returns, so a client can connect before
  // the thread reaches accept. The TLS context is borrowed and must outlive the server. On failure
  // the test is marked failed and no thread starts.
  explicit LocalServer(std::string raw_reply, SSL_CTX* tls = nullptr) : reply_(std::move(raw_reply)), tls_(tls) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot start the local server";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~LocalServer() {
    // Set before the shutdown, so that a thread busy with a connection also leaves its loop when
    // it next checks the flag.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
    // The join comes before the close, otherwise the descriptor number could be reused while the
    // thread still accepts on it. The thread is not joinable when the constructor gave up early.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  // Uses the numeric address, which needs no name lookup and matches the address entry in the test
  // certificate. There is no trailing slash; tests add their own path.
  std::string url(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }
  // Returns a copy made under the lock, since the server thread may still be appending. A client
  // that has its reply will find its request here, because handle records before it answers.
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Counts accepted connections, including those whose TLS handshake fails, so it can be higher
  // than the number of requests.
  int connections() const { return connections_; }

 private:
  // Serves one connection at a time, one request on each. A failing accept ends the loop, which is
  // how the destructor's shutdown stops it.
  void serve() {
    while (!stopping_) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      ++connections_;
      SSL* ssl = nullptr;
      if (tls_ != nullptr) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, connection);
        // A client that rejects the certificate breaks off here. Nothing is recorded, and the loop
        // goes on so that the next client is still served.
        if (SSL_accept(ssl) != 1) {
          SSL_free(ssl);
          ::close(connection);
          continue;
        }
      }
      handle(connection, ssl);
      if (ssl != nullptr) {
        // Sends the TLS close notice, so the client sees a deliberate end of the stream. A single
        // call does not wait for the client's own notice.
        SSL_shutdown(ssl);
        SSL_free(ssl);
      }
      ::close(connection);
    }
  }

  // Reads one whole request, records it, then sends the fixed reply. If the connection ends before
  // the header and the declared body are complete, it returns with nothing recorded and nothing
  // sent.
  void handle(int connection, SSL* ssl) {
    auto receive = [&](char* buffer, int size) {
      return ssl != nullptr ? SSL_read(ssl, buffer, size) : static_cast<int>(::recv(connection, buffer, size, 0));
    };
    std::string data;
    char buffer[4096];
    size_t header_end;
    // The header may arrive in several reads. All the data is searched again each time, so an end
    // marker split between two reads is found. The last read may already hold the start of the
    // body.
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
      const int n = receive(buffer, sizeof buffer);
      if (n <= 0) return;
      data.append(buffer, static_cast<size_t>(n));
    }
    ReceivedRequest request;
    const std::string head = data.substr(0, header_end);
    request.request_line = head.substr(0, head.find("\r\n"));
    // Here "at" stands on the line break before a header line. With "POST / HTTP/1.1\r\nA: b\r\nC:
    // d" it starts at 15, the next break is at 21, and the 21 - 15 - 2 = 4 characters from 17 are
    // "A: b". The last line has no break after it, so it takes the rest and ends the loop.
    for (size_t at = head.find("\r\n"); at != std::string::npos;) {
      const size_t next = head.find("\r\n", at + 2);
      const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      const size_t colon = line.find(':');
      std::string value = line.substr(colon + 1);
      // For an empty value the search gives npos and the erase clears the string, so the header is
      // stored as present but empty.
      value.erase(0, value.find_first_not_of(' '));
      // A header sent twice keeps only its last value.
      request.headers[lower(line.substr(0, colon))] = value;
      at = next;
    }
    // Without a Content-Length the body is whatever came along with the header; chunked bodies are
    // not decoded.
    const size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
    request.body = data.substr(header_end + 4);
    while (request.body.size() < length) {
      const int n = receive(buffer, sizeof buffer);
      if (n <= 0) return;
      request.body.append(buffer, static_cast<size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before the reply goes out, so a test that has its answer can read the request
      // without waiting.
      requests_.push_back(request);
    }
    // A send may take only part of the reply, which matters for large ones. MSG_NOSIGNAL turns a
    // client that has gone away into an error return instead of a SIGPIPE that would end the test
    // program.
    for (size_t sent = 0; sent < reply_.size();) {
      const int n = ssl != nullptr ? SSL_write(ssl, reply_.data() + sent, static_cast<int>(reply_.size() - sent))
                                   : static_cast<int>(::send(connection, reply_.data() + sent, reply_.size() - sent,
                                                             MSG_NOSIGNAL));
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  std::string reply_;
  SSL_CTX* tls_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::thread thread_;
};

// A complete HTTP reply; `declared_length` larger than the body makes the body break off.
std::string http_reply(const std::string& status, const std::string& body,
                       std::optional<size_t> declared_length = std::nullopt) {
  // "Connection: close" matches the server, which closes after each reply. A 7-byte body declared
  // as 100 therefore ends 93 bytes early for the client.
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(declared_length.value_or(body.size())) + "\r\nConnection: close\r\n\r\n" + body;
}

class AskTa : public ::testing::Test {
 protected:
  // Requests to the local servers must not be routed through a proxy of the machine.
  ScopedEnv no_http_proxy_{"http_proxy", std::nullopt};
  ScopedEnv no_https_proxy_{"https_proxy", std::nullopt};
  // libcurl reads these names in both cases, but the plain HTTP variable in lower case only, so
  // that one needs no upper-case guard.
  ScopedEnv no_https_proxy_upper_{"HTTPS_PROXY", std::nullopt};
  ScopedEnv no_all_proxy_{"all_proxy", std::nullopt};
  ScopedEnv no_all_proxy_upper_{"ALL_PROXY", std::nullopt};
  // The default key for every test of the fixture; a test that needs another declares its own
  // guard on top.
  ScopedEnv key_{"ANTHROPIC_API_KEY", kKey};
};

TEST_F(AskTa, SendsTheExactRequestAndAnswersTheFirstText) {
  LocalServer server(http_reply("200 OK", R"({"content":[{"type":"text","text":"Because it is."}]})"));
  ScopedEnv base("QLM_ANTHROPIC_BASE_URL", server.url());
  // The last entry equals the question, and the expected body holds both: the command appends the
  // question without dropping repeats.
  const std::vector<TaHistoryEntry> history = {
      {"user", "What is a borrow?"}, {"assistant", "A reference."}, {"user", "Why \"&\"?"}};

  // Over a mebibyte: libcurl would hold such a body back for "100 Continue" unless told not to.
  const std::string context = "Course: Rust\nLesson: Ownership\n" + std::string(2 * 1024 * 1024, 'x');

  const qlm::CommandResult result = ask_ta(context, history, "Why \"&\"?");

  ASSERT_TRUE(result.is_ok()) << result.error_text();
  EXPECT_EQ(result.value(), "Because it is.");
  const std::vector<ReceivedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const ReceivedRequest& request = requests[0];
  EXPECT_EQ(request.request_line, "POST /v1/messages HTTP/1.1");
  EXPECT_EQ(request.headers.at("x-api-key"), kKey);
  EXPECT_EQ(request.headers.at("anthropic-version"), "2023-06-01");
  EXPECT_EQ(request.headers.at("content-type"), "application/json");
  // The local server never sends an interim "100 Continue", so a client that asked for one would
  // sit waiting until its own timeout.
  EXPECT_EQ(request.headers.count("expect"), 0u);

  const Json body = Json::parse(request.body);
  const Json expected = {
      {"model", "claude-haiku-4-5-20251001"},
      {"max_tokens", 1024},
      {"system", kSystemPrompt + "\n\n" + context},
      {"messages",
       {{{"role", "user"}, {"content", "What is a borrow?"}},
        {{"role", "assistant"}, {"content", "A reference."}},
        {{"role", "user"}, {"content", "Why \"&\"?"}},
        {{"role", "user"}, {"content", "Why \"&\"?"}}}},
  };
  // Compared without printing: a mismatch would otherwise dump megabytes.
  EXPECT_TRUE(body == expected) << "members: " << body.size() << ", messages: " << body["messages"].size();
  // The JSON comparison treats 1024 and 1024.0 as equal, so the integer type is checked
  // separately.
  EXPECT_TRUE(body["max_tokens"].is_number_integer());
  // Parsing discards whitespace, so dumping again gives the received bytes only if they were sent
  // without padding.
  EXPECT_TRUE(body.dump() == request.body) << "the body is not compact JSON";
}

TEST_F(AskTa, EmptyHistoryAndContext) {
  LocalServer server(http_reply("200 OK", R"({"content":[{"type":"text","text":"ok"}]})"));
  // A base with a path and a trailing slash must join to "/relay/v1/messages", with a single slash
  // between the parts.
  ScopedEnv base("QLM_ANTHROPIC_BASE_URL", server.url() + "/relay/");

  ASSERT_TRUE(ask_ta("", {}, "Hi?").is_ok());

  const std::vector<ReceivedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line, "POST /relay/v1/messages HTTP/1.1");
  const Json body = Json::parse(requests[0].body);
  // The blank line after the prompt stays even when the context is empty.
  EXPECT_EQ(body["system"], kSystemPrompt + "\n\n");
  EXPECT_EQ(body["messages"], Json::parse(R"([{"role":"user","content":"Hi?"}])"));
}

// libcurl drops a custom header written as a name and colon with nothing after it, so an empty key
// needs special handling to be sent at all. The count check tells an empty header from a missing
// one.
TEST_F(AskTa, EmptyKeyIsSentAsAnEmptyHeader) {
  LocalServer server(http_reply("200 OK", R"({"content":[{"text":"ok"}]})"));
  ScopedEnv base("QLM_ANTHROPIC_BASE_URL", server.url());
  ScopedEnv key("ANTHROPIC_API_KEY", "");

  ASSERT_TRUE(ask_ta("c", {}, "q").is_ok());
  const std::vector<ReceivedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_EQ(requests[0].headers.count("x-api-key"), 1u);
  EXPECT_EQ(requests[0].headers.at("x-api-key"), "");
}

struct ReplyCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string raw_reply;
  bool succeeds;
  std::string text;  // the answer, or the error (a prefix when `prefix_only`)
  // For errors whose ending is worded by the JSON parser or libcurl and is not fixed by these
  // tests.
  bool prefix_only = false;
};

// googletest finds this by argument type and shows the name in its messages; without it the case
// would be printed as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class AskTaReplies : public AskTa, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AskTaReplies, AnswerFollowsTheReply) {
  const ReplyCase& c = GetParam();
  LocalServer server(c.raw_reply);
  ScopedEnv base("QLM_ANTHROPIC_BASE_URL", server.url());

  const qlm::CommandResult result = ask_ta("context", {}, "question");

  ASSERT_EQ(result.is_ok(), c.succeeds) << (result.is_ok() ? result.value().dump() : result.error_text());
  const std::string text = c.succeeds ? result.value().get<std::string>() : result.error_text();
  if (c.prefix_only) {
    EXPECT_TRUE(text.starts_with(c.text)) << text;
    EXPECT_GT(text.size(), c.text.size()) << "the description is missing";
  } else {
    EXPECT_EQ(text, c.text);
  }
  // Lossy decoding replaces invalid bytes, so the text comes back unchanged only if it was valid
  // UTF-8 already.
  EXPECT_EQ(qlm::utf8::decode_lossy(text), text) << "what the page receives is valid UTF-8";
  EXPECT_EQ(server.requests().size(), 1u) << "exactly one request, no retry";
}

// Expected in full after "API error: ", as the command passes an error body on without picking out
// its message.
const std::string kAuthError =
    R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})";

// An error status outranks a broken transfer: the 401 cut short gives "API error: " with no body,
// while the 200 cut short reports the transfer error. A 2xx body that parses but lacks the
// expected text is a success with the fallback, and one that does not parse is a failure. The
// stray byte FF is expected as EF BF BD, the UTF-8 form of U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    LocalHttp, AskTaReplies,
    ::testing::Values(
        ReplyCase{"unauthorized_shows_body", http_reply("401 Unauthorized", kAuthError), false, "API error: " + kAuthError},
        ReplyCase{"overloaded_body_decoded_with_replacement", http_reply("529 Overloaded", "over\xFFloaded"), false,
                  "API error: over\xEF\xBF\xBDloaded"},
        ReplyCase{"error_status_with_empty_body", http_reply("500 Internal Server Error", ""), false, "API error: "},
        ReplyCase{"error_body_broken_off", http_reply("401 Unauthorized", "{\"type\"", 100), false, "API error: "},
        ReplyCase{"any_2xx_status", http_reply("201 Created", R"({"content":[{"text":"made"}]})"), true, "made"},
        ReplyCase{"empty_content", http_reply("200 OK", R"({"content":[]})"), true, kFallback},
        ReplyCase{"no_content", http_reply("200 OK", R"({"id":"x"})"), true, kFallback},
        ReplyCase{"content_not_array", http_reply("200 OK", R"({"content":"hello"})"), true, kFallback},
        ReplyCase{"first_block_not_text",
                  http_reply("200 OK", R"({"content":[{"type":"tool_use","id":"t"},{"type":"text","text":"late"}]})"),
                  true, kFallback},
        ReplyCase{"first_block_text_not_string", http_reply("200 OK", R"({"content":[{"type":"text","text":7}]})"),
                  true, kFallback},
        ReplyCase{"block_type_not_looked_at", http_reply("200 OK", R"({"content":[{"type":"other","text":"seen"}]})"),
                  true, "seen"},
        ReplyCase{"json_not_object", http_reply("200 OK", "[1,2]"), true, kFallback},
        ReplyCase{"success_body_not_json", http_reply("200 OK", "<html>busy</html>"), false,
                  "error decoding response body: ", true},
        // The parser's description quotes the bytes it stopped at.
        ReplyCase{"success_body_not_json_nor_utf8", http_reply("200 OK", "{\"content\":\xB0]}"), false,
                  "error decoding response body: ", true},
        ReplyCase{"success_body_broken_off", http_reply("200 OK", R"({"content":[)", 100), false,
                  "Transferred a partial file", true}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(AskTa, RefusesToSendWithoutAUsableKeyOrAddress) {
  LocalServer server(http_reply("200 OK", R"({"content":[{"text":"should not be asked"}]})"));
  struct Case {
    std::optional<std::string> key;
    std::string base;
    std::string error;
  };
  const std::vector<Case> cases = {
      {std::nullopt, server.url(), "ANTHROPIC_API_KEY not set"},
      {std::string("bad\xFFkey"), server.url(), "ANTHROPIC_API_KEY not set"},
      {std::string("k\r\nx-injected: 1"), server.url(),
       "ANTHROPIC_API_KEY holds characters that cannot be sent in an HTTP header"},
      {kKey, "http://api.example.com",
       "QLM_ANTHROPIC_BASE_URL must be an https:// address (http:// only for a loopback host): http://api.example.com"},
      {kKey, "http://127.example.com",
       "QLM_ANTHROPIC_BASE_URL must be an https:// address (http:// only for a loopback host): http://127.example.com"},
      {kKey, "ftp://127.0.0.1", "QLM_ANTHROPIC_BASE_URL must be an https:// address (http:// only for a loopback host): ftp://127.0.0.1"},
      {kKey, "127.0.0.1:8080", "QLM_ANTHROPIC_BASE_URL must be an https:// address (http:// only for a loopback host): 127.0.0.1:8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error + " / " + c.base);
    ScopedEnv key("ANTHROPIC_API_KEY", c.key);
    ScopedEnv base("QLM_ANTHROPIC_BASE_URL", c.base);
    const qlm::CommandResult result = ask_ta("context", {}, "question");
    ASSERT_FALSE(result.is_ok());
    EXPECT_EQ(result.error_text(), c.error);
  }
  // Checks connections rather than requests, so even connecting without sending anything would
  // fail the test.
  EXPECT_EQ(server.connections(), 0) << "nothing may be sent";
}

TEST_F(AskTa, UnreachableServerGivesTheClientsDescription) {
  // This socket is bound to port 0 but never listens; it serves only to learn a port number that
  // was free a moment ago.
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);  // the port is now free and nobody listens on it
  ScopedEnv base("QLM_ANTHROPIC_BASE_URL", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));

  const qlm::CommandResult result = ask_ta("c", {}, "q");
  ASSERT_FALSE(result.is_ok());
  // The opening words are libcurl's own text for a failed connection, so this check depends on the
  // library's wording.
  EXPECT_TRUE(result.error_text().starts_with("Couldn't connect to server")) << result.error_text();
}

TEST(MessagesEndpoint, BaseAddressSetting) {
  struct Case {
    const char* base;
    std::string url;  // empty when the base is refused
  };
  const std::vector<Case> cases = {
      {nullptr, "https://api.anthropic.com/v1/messages"},
      {"", "https://api.anthropic.com/v1/messages"},
      {"https://relay.example.org/anthropic/", "https://relay.example.org/anthropic/v1/messages"},
      {"HTTPS://API.EXAMPLE.ORG", "HTTPS://API.EXAMPLE.ORG/v1/messages"},
      {"http://LOCALHOST:9000", "http://LOCALHOST:9000/v1/messages"},
      {"http://127.0.0.2:9000/", "http://127.0.0.2:9000/v1/messages"},
      {"http://[::1]:9000", "http://[::1]:9000/v1/messages"},
      {"http://user@127.0.0.1:9000", "http://user@127.0.0.1:9000/v1/messages"},
      {"http://127.0.0.1.example.com", ""},
      {"http://127.0.0.1@example.com", ""},
      {"http://[::2]:9000", ""},
      {"https://", ""},
      {"api.anthropic.com", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base == nullptr ? "unset" : c.base);
    const auto endpoint = qlm::assistant::messages_endpoint(c.base);
    EXPECT_EQ(endpoint.is_ok() ? endpoint.value() : "", c.url);
    // A result has either an address or an error text, never both and never neither.
    EXPECT_EQ(endpoint.error_text().empty(), !c.url.empty());
  }
}

// ---- certificate verification ----

struct TlsIdentity {
  // Owned by this struct and only borrowed by LocalServer, so the identity must be declared before
  // the server that uses it.
  SSL_CTX* context = nullptr;
  std::string certificate_pem;
  ~TlsIdentity() { SSL_CTX_free(context); }
};

// A self-signed certificate for 127.0.0.1, made fresh for the test run.
std::unique_ptr<TlsIdentity> make_self_signed_identity() {
  auto identity = std::make_unique<TlsIdentity>();
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from an hour ago until a day from now, in seconds, so a small clock difference does not
  // make it "not yet valid".
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  // The key has to be set before the extensions are built, because the subject key identifier is a
  // hash of it.
  X509_set_pubkey(certificate, key);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, certificate, certificate, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                            std::pair{NID_subject_key_identifier, "hash"},
                            std::pair{NID_subject_alt_name, "IP:127.0.0.1"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // Signed last, because the signature covers all the fields and extensions set above.
  X509_sign(certificate, key, EVP_sha256());

  identity->context = SSL_CTX_new(TLS_server_method());
  // The context takes its own references to the certificate and the key, so both can be freed
  // below.
  SSL_CTX_use_certificate(identity->context, certificate);
  SSL_CTX_use_PrivateKey(identity->context, key);
  BIO* pem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(pem, certificate);
  char* data = nullptr;
  // This yields a pointer into the BIO's own buffer, so the text is copied before the BIO is
  // freed.
  const long size = BIO_get_mem_data(pem, &data);
  identity->certificate_pem.assign(data, static_cast<size_t>(size));
  BIO_free(pem);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return identity;
}

TEST_F(AskTa, ServerCertificateIsVerified) {
  const std::unique_ptr<TlsIdentity> identity = make_self_signed_identity();
  ASSERT_NE(identity->context, nullptr);
  // Declared after the identity and so destroyed first: its thread has ended before the TLS
  // context is freed.
  LocalServer server(http_reply("200 OK", R"({"content":[{"text":"over TLS"}]})"), identity->context);
  ScopedEnv base("QLM_ANTHROPIC_BASE_URL", server.url("https"));

  const qlm::CommandResult refused = ask_ta("c", {}, "q");
  ASSERT_FALSE(refused.is_ok());
  // The error must mention the certificate, so a failure for some unrelated reason does not pass
  // as verification.
  EXPECT_NE(refused.error_text().find("certificate"), std::string::npos) << refused.error_text();
  EXPECT_TRUE(server.requests().empty()) << "no request may pass an unverified connection";

  // The same server is reachable by a client that trusts its certificate, so the refusal
  // above came from the verification and not from a broken server.
  CURL* client = curl_easy_init();
  curl_blob trusted{identity->certificate_pem.data(), identity->certificate_pem.size(), CURL_BLOB_COPY};
  std::string answer;
  curl_easy_setopt(client, CURLOPT_URL, (server.url("https") + "/v1/messages").c_str());
  curl_easy_setopt(client, CURLOPT_CAINFO_BLOB, &trusted);
  // libcurl does not copy this data, which is fine for a literal. It makes the request a POST with
  // a Content-Length, as the server's reading expects.
  curl_easy_setopt(client, CURLOPT_POSTFIELDS, "{}");
  // The plus sign turns the lambda into a plain function pointer, which the variadic setopt call
  // needs. Returning less than the full size would make libcurl abort the transfer.
  curl_easy_setopt(client, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
  });
  curl_easy_setopt(client, CURLOPT_WRITEDATA, &answer);
  EXPECT_EQ(curl_easy_perform(client), CURLE_OK);
  curl_easy_cleanup(client);
  EXPECT_EQ(answer, R"({"content":[{"text":"over TLS"}]})");
  // The total is one, so the refused attempt added nothing and only the trusting client's request
  // got through.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
