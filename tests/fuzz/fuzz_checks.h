#pragma once
// Checks shared by the fuzz targets. A broken property names itself on standard error and
// aborts, so libFuzzer reports it as a failure and keeps the input that broke it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qlm::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF). Written apart
// from the program's own decoder so that it can judge it.
inline bool is_valid_utf8(std::string_view text) {
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    uint32_t c = lead;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F;
      } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F;
      } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07;
      } else {
        return false;
      }
      if (text.size() - i < length) return false;
      for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return false;
        c = (c << 6) | (next & 0x3F);
      }
      if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace qlm::fuzz
