#pragma once
// UTF-8 decoding with replacement: every invalid or truncated sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace qlm::utf8 {

// Decodes `bytes` as a whole; an incomplete sequence at the end becomes U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Streaming form: decodes what it can and returns in `carry` the bytes of a sequence that
// is merely incomplete at the end of `bytes` (a later chunk may finish it).
std::string decode_lossy_streaming(std::string_view bytes, std::string& carry);
// The same, appending to `out` (a reader decoding block after block reuses one string).
void decode_lossy_streaming_append(std::string_view bytes, std::string& carry, std::string& out);

}  // namespace qlm::utf8
