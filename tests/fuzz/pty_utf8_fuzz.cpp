// Fuzz target: the terminal's UTF-8 decoding of a byte stream that arrives in reads of any
// size. For the stream in one piece, one byte per read and in reads cut where the input says:
// every piece of text is valid UTF-8, no more than three bytes are ever held back, and the
// text is the same however the stream was cut (a valid stream comes through unchanged). The
// session's reader loop, fed the same cuts, collects that same text.
//
// Input: the last bytes say where to cut (see `cut_lengths`), the rest is the stream.
//
// Build and run with scripts/fuzz.sh (clang's libFuzzer).

#include "commands/pty/pty_output.h"
#include "common/utf8.h"
#include "fuzz_checks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace qlm;

namespace {

// Hands out the stream in the given read sizes (each at most what the caller asks for).
class CutReader : public os::PtyReader {
 public:
  CutReader(std::string_view stream, const std::vector<size_t>& lengths) : rest_(stream), lengths_(lengths) {}
  std::ptrdiff_t read(char* buffer, std::size_t size) override {
    if (rest_.empty()) return 0;
    size_t n = next_ < lengths_.size() ? lengths_[next_++] : rest_.size();
    n = std::clamp<size_t>(n, 1, std::min(size, rest_.size()));
    rest_.copy(buffer, n);
    rest_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }
  void interrupt() override {}

 private:
  std::string_view rest_;
  const std::vector<size_t>& lengths_;
  size_t next_ = 0;
};

// Decodes the stream in pieces of the given lengths (the rest in one last piece), checking
// each piece's text and what is held back; answers the whole text, end of stream included.
std::string decode_in_pieces(std::string_view stream, const std::vector<size_t>& lengths) {
  std::string text;
  std::string carry;
  size_t next = 0;
  while (!stream.empty()) {
    const size_t n = next < lengths.size() ? std::min(lengths[next++], stream.size()) : stream.size();
    const std::string piece = utf8::decode_lossy_streaming(stream.substr(0, n), carry);
    stream.remove_prefix(n);
    fuzz::require(fuzz::is_valid_utf8(piece), "each read's text is valid UTF-8");
    fuzz::require(carry.size() <= 3, "no more than three bytes are held back");
    text += piece;
  }
  const std::string last = utf8::decode_lossy(carry);  // the stream ended inside a character
  fuzz::require(fuzz::is_valid_utf8(last), "the end of the stream is valid UTF-8");
  return text + last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<size_t> cut_lengths(input.ConsumeIntegralInRange<size_t>(0, 16));
  for (size_t& length : cut_lengths) length = input.ConsumeIntegralInRange<size_t>(0, 255);
  const std::string stream = input.ConsumeRemainingBytesAsString();

  const std::string whole = utf8::decode_lossy(stream);
  fuzz::require(fuzz::is_valid_utf8(whole), "the text is valid UTF-8");
  if (fuzz::is_valid_utf8(stream)) fuzz::require(whole == stream, "valid UTF-8 comes through unchanged");

  fuzz::require(decode_in_pieces(stream, {}) == whole, "one read gives the same text");
  fuzz::require(decode_in_pieces(stream, cut_lengths) == whole, "reads cut anywhere give the same text");
  if (stream.size() <= 1024) {
    fuzz::require(decode_in_pieces(stream, std::vector<size_t>(stream.size(), 1)) == whole,
                  "one byte per read gives the same text");
  }

  CutReader reader(stream, cut_lengths);
  pty::PtyOutput output;
  pty::pump_pty_output(reader, output);
  fuzz::require(output.ended, "the reader loop ends with the stream");
  fuzz::require(output.text == whole, "the reader loop collects the same text");
  return 0;
}
