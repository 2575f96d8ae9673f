// Benchmark (run by bench/pty_throughput.sh): one terminal session streams a large output
// while the caller polls read_pty, as the terminal panel does. Prints figures, asserts nothing.
//
//   pty_throughput [MiB]   (default 64: the size of each streamed output)

#include "commands/pty/pty_commands.h"
#include "commands/pty/pty_map.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace qlm;
using namespace qlm::pty;
using Clock = std::chrono::steady_clock;

namespace {

// Totals of one run. The bytes include the terminal's echo of the command line and the end marker,
// a small addition to the streamed output.
struct Figures {
  double seconds = 0;
  std::size_t bytes = 0;
  std::size_t reads = 0;
  std::size_t largest = 0;
};

// Returns whatever one read_pty call yields, possibly nothing. An error ends the whole benchmark,
// so callers need no failure path.
std::string take(PtyMap& map, uint32_t id) {
  const CommandResult r = read_pty(map, id);
  if (!r.is_ok()) {
    std::fprintf(stderr, "read_pty: %s\n", r.error_text().c_str());
    std::exit(1);
  }
  return r.value().at("output").get<std::string>();
}

// Waits until `marker` shows (looking only at the tail, so the scan stays cheap).
void drain_until(PtyMap& map, uint32_t id, const std::string& marker) {
  std::string tail;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (tail.find(marker) == std::string::npos) {
    tail += take(map, id);
    // Keeps enough of the earlier text for a marker split across two reads to be found.
    if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for %s\n", marker.c_str());
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Figures stream(const std::string& command, std::chrono::microseconds poll) {
  PtyMap map;
  const CommandResult spawned = spawn_pty(map, 120, 40);
  if (!spawned.is_ok()) {
    std::fprintf(stderr, "spawn_pty: %s\n", spawned.error_text().c_str());
    std::exit(1);
  }
  const auto id = spawned.value().get<uint32_t>();
  // The terminal echoes the command as typed, with $((1+1)) in it, so READY_2 can come only from
  // the shell having run it. Waiting for the new prompt as well keeps startup output out of the
  // figures.
  write_pty(map, id, "PS1='> '; echo READY_$((1+1))\n");
  drain_until(map, id, "READY_2\r\n> ");

  const std::string marker = "BENCH_END_42";
  Figures f;
  std::string tail;
  // Taken before the write, so the time covers starting the pipeline as well as streaming.
  const auto start = Clock::now();
  write_pty(map, id, command + "; echo BENCH_END_$((6*7))\n");
  for (;;) {
    const std::string out = take(map, id);
    ++f.reads;
    f.bytes += out.size();
    f.largest = std::max(f.largest, out.size());
    // The marker with its CR LF is 14 bytes, so the last 64 bytes of each read, joined to those
    // before, hold it even when it is split, and large reads are never searched in full.
    tail += out.size() > 64 ? out.substr(out.size() - 64) : out;
    if (tail.size() > 128) tail.erase(0, tail.size() - 128);
    if (tail.find(marker + "\r\n") != std::string::npos) break;
    // A poll of 0 skips the sleep and reads in a tight loop.
    if (poll.count() > 0) std::this_thread::sleep_for(poll);
  }
  // The clock stops before kill_pty, so ending the session is not counted.
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  kill_pty(map, id);
  return f;
}

void report(const char* what, const char* polling, const Figures& f) {
  std::printf("%-34s %-14s %9.1f MB/s  %8.1f MB in %6.2f s  %7zu reads, largest %6.2f MiB\n", what, polling,
              static_cast<double>(f.bytes) / 1e6 / f.seconds, static_cast<double>(f.bytes) / 1e6, f.seconds, f.reads,
              static_cast<double>(f.largest) / (1024.0 * 1024.0));
}

}  // namespace

int main(int argc, char** argv) {
  const long mib = argc > 1 ? std::atol(argv[1]) : 64;
  setenv("SHELL", "/bin/sh", 1);
  const std::string bytes = std::to_string(mib * 1024 * 1024);
  // tr turns each zero byte into an x, giving one endless line.
  const std::string ascii = "head -c " + bytes + " /dev/zero | tr '\\000' x";
  // The terminal sends each line feed as CR LF, so 79 letters arrive as 81 bytes.
  const std::string lines = "head -c " + bytes + " /dev/zero | tr '\\000' x | fold -w 79";
  // The octal escapes are the three bytes of the euro sign. head counts the line feeds that tr
  // then removes, so 3 of every 4 bytes remain: 64 MiB requested gives 48 MiB streamed.
  const std::string euros = "yes \"$(printf '\\342\\202\\254')\" | head -c " + bytes + " | tr -d '\\n'";

  std::printf("pty throughput: %ld MiB per stream, output buffer bound %zu MiB\n", mib,
              kPtyOutputHighWater / (1024 * 1024));
  using std::chrono::microseconds;
  report("ascii, no line ends", "tight poll", stream(ascii, microseconds(0)));
  report("ascii, no line ends", "1 ms poll", stream(ascii, microseconds(1000)));
  report("ascii, no line ends", "33 ms poll", stream(ascii, microseconds(33000)));
  report("80-column lines (CR LF added)", "1 ms poll", stream(lines, microseconds(1000)));
  report("3-byte characters", "1 ms poll", stream(euros, microseconds(1000)));
  return 0;
}
