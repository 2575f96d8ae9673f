// Test helper started as a real child program. Each argument is one instruction, done in order:
//   out:TEXT   write TEXT to standard output (escapes: \n \r \\ \xHH)
//   err:TEXT   write TEXT to standard error
//   bulk:N     write N bytes of lines to each output stream, alternating between them
//   stdin      read standard input to its end, then write "stdin closed\n" to standard output
//   echo-args  write every later argument to standard output, each on its own line, and stop
//   report-pid write "PID=<its own process id>;" and a line break to standard output
//   sleep:N    wait N seconds
//   exit:N     exit with code N (default exit code 0)

#include "support/test_platform.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::exit(90);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char kind = text[++i];
    if (kind == 'n') out.push_back('\n');
    else if (kind == 'r') out.push_back('\r');
    else if (kind == 'x' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else out.push_back(kind);
  }
  return out;
}

void write_bulk(size_t total) {
  const std::string out_line = std::string(63, 'o') + "\n";
  const std::string err_line = std::string(63, 'e') + "\n";
  std::string out_chunk, err_chunk;
  while (out_chunk.size() < 4096) {
    out_chunk += out_line;
    err_chunk += err_line;
  }
  for (size_t written = 0; written < total; written += out_chunk.size()) {
    const size_t size = std::min(out_chunk.size(), total - written);
    write_all(STDOUT_FILENO, std::string_view(out_chunk).substr(0, size));
    write_all(STDERR_FILENO, std::string_view(err_chunk).substr(0, size));
  }
}

}  // namespace

int main(int argc, char** argv) {
  qlm::test::use_binary_standard_streams();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("out:")) {
      write_all(STDOUT_FILENO, unescape(arg.substr(4)));
    } else if (arg.starts_with("err:")) {
      write_all(STDERR_FILENO, unescape(arg.substr(4)));
    } else if (arg.starts_with("bulk:")) {
      write_bulk(std::stoul(std::string(arg.substr(5))));
    } else if (arg == "stdin") {
      char buffer[256];
      while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
      }
      write_all(STDOUT_FILENO, "stdin closed\n");
    } else if (arg == "echo-args") {
      for (int k = i + 1; k < argc; ++k) {
        write_all(STDOUT_FILENO, argv[k]);
        write_all(STDOUT_FILENO, "\n");
      }
      return 0;
    } else if (arg == "report-pid") {
      write_all(STDOUT_FILENO, "PID=" + std::to_string(qlm::test::own_process_id()) + ";\n");
    } else if (arg.starts_with("sleep:")) {
      std::this_thread::sleep_for(std::chrono::seconds(std::stoul(std::string(arg.substr(6)))));
    } else if (arg.starts_with("exit:")) {
      return std::atoi(std::string(arg.substr(5)).c_str());
    } else {
      write_all(STDERR_FILENO, "proc_emit: unknown instruction\n");
      return 99;
    }
  }
  return 0;
}
