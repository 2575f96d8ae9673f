#include "common/utf8.h"

namespace qlm::utf8 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

enum class Kind { Valid, Invalid, Truncated };

struct Sequence {
  Kind kind;
  size_t length;  // bytes consumed: the whole character, or the maximal invalid prefix
};

// Classifies the sequence at bytes[i] following the "maximal subpart" rule, so one
// broken character yields one U+FFFD, as browsers and most decoders do.
Sequence classify(std::string_view bytes, size_t i) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) return {Kind::Valid, 1};
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {Kind::Invalid, 1};
  }
  for (size_t k = 1; k < len; ++k) {
    if (i + k >= bytes.size()) return {Kind::Truncated, k};
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return {Kind::Invalid, k};
  }
  return {Kind::Valid, len};
}

// Appends the decoding of `bytes` to `out`. Valid runs are copied whole, so text that is
// mostly ASCII (a terminal's output) costs little more than a copy.
void decode_into(std::string_view bytes, std::string* carry, std::string& out) {
  size_t run = 0;  // start of the valid bytes not yet copied
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Sequence seq = classify(bytes, i);
    if (seq.kind == Kind::Valid) {
      i += seq.length;
      continue;
    }
    out.append(bytes.substr(run, i - run));
    if (seq.kind == Kind::Truncated && carry != nullptr) {
      carry->assign(bytes.substr(i));
      return;
    }
    out.append(kReplacement);
    i += seq.length;
    run = i;
  }
  out.append(bytes.substr(run));
  if (carry != nullptr) carry->clear();
}

std::string decode(std::string_view bytes, std::string* carry) {
  std::string out;
  out.reserve(bytes.size());
  decode_into(bytes, carry, out);
  return out;
}

}  // namespace

std::string decode_lossy(std::string_view bytes) { return decode(bytes, nullptr); }

std::string decode_lossy_streaming(std::string_view bytes, std::string& carry) {
  std::string out;
  out.reserve(bytes.size());
  decode_lossy_streaming_append(bytes, carry, out);
  return out;
}

void decode_lossy_streaming_append(std::string_view bytes, std::string& carry, std::string& out) {
  if (carry.empty()) {
    decode_into(bytes, &carry, out);
    return;
  }
  std::string joined = std::move(carry);
  joined.append(bytes);
  carry.clear();
  decode_into(joined, &carry, out);
}

}  // namespace qlm::utf8
