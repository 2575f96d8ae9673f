#include "commands/oauth/oauth_listener.h"

#include "commands/oauth/oauth_request.h"

#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>

namespace qlm::oauth {
namespace {

constexpr int kBacklog = 128;

void write_to_standard_error(const std::string& message) {
  const std::string line = message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);  // one call, so lines of threads do not mix
  std::fflush(stderr);
}

}  // namespace

void serve_one_request(os::TcpListener listener, const EmitEvent& emit, const ReportError& report) {
  Outcome<os::TcpStream> accepted = listener.accept();
  if (!accepted) {
    report("OAuth server accept error: " + accepted.error_text());
    return;
  }
  os::TcpStream& connection = accepted.value();
  const std::optional<std::string> request = connection.read_once(OAUTH_REQUEST_BUFFER);
  if (!request) return;  // both sockets close on the way out; nothing is said or sent

  const OAuthAnswer answer = answer_oauth_request(*request);
  connection.write_all(answer.reply);  // the browser may already be gone; nothing to do then
  connection.close();
  listener.close();  // the port is free again from here on

  if (answer.code && emit) {
    try {
      emit(OAUTH_CODE_EVENT, Json(*answer.code));
    } catch (...) {
      // The page may be gone; the listener has nobody else to tell.
    }
  }
}

void run_oauth_listener(const std::string& ipv4_address, uint16_t port, const EmitEvent& emit,
                        const ReportError& report) {
  Outcome<os::TcpListener> bound = os::TcpListener::bind(ipv4_address, port, kBacklog);
  if (!bound) {
    report("OAuth server bind error: " + bound.error_text());
    return;
  }
  serve_one_request(std::move(bound.value()), emit, report);
}

CommandResult start_oauth_server(EmitEvent emit) {
  try {
    std::thread([emit = std::move(emit)] {
      run_oauth_listener(OAUTH_LISTEN_HOST, OAUTH_LISTEN_PORT, emit, write_to_standard_error);
    }).detach();
  } catch (const std::system_error& e) {
    return CommandResult::error(std::string("Failed to start the OAuth server: ") + e.what());
  }
  return CommandResult::ok();
}

}  // namespace qlm::oauth
