/*
 * Finds files in the embedded table by binary search and decompresses them on request. Both
 * contains() and read() go through find(), so they agree on which paths exist. The store keeps
 * only a reference to the table, which must outlive it.
 */
#include "content/content_store.h"

#include <brotli/decode.h>

#include <algorithm>

namespace qlm::content {

std::optional<std::string> brotli_decompress(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  size_t available_in = compressed.size();
  auto next_in = reinterpret_cast<const uint8_t*>(compressed.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each round drains up to 65536 bytes, so a 150000-byte file takes three. All input is supplied
  // at the start, so a truncated stream ends the loop asking for more input and is reported as a
  // failure.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t chunk[65536];
    size_t available_out = sizeof chunk;
    uint8_t* next_out = chunk;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

const EmbeddedFile* ContentStore::find(std::string_view path) const {
  const auto files = content_.files;
  // The search relies on the table being sorted by the same byte order as `<`. It yields the first
  // path not less than the wanted one, hence the equality check afterwards.
  const auto it = std::lower_bound(files.begin(), files.end(), path,
                                   [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it == files.end() || it->path != path) return nullptr;
  return &*it;
}

bool ContentStore::contains(std::string_view path) const { return find(path) != nullptr; }

std::optional<std::string> ContentStore::read(std::string_view path) const {
  const EmbeddedFile* file = find(path);
  if (file == nullptr) return std::nullopt;
  return brotli_decompress(file->compressed);
}

std::vector<std::string> ContentStore::script_hashes_for(std::string_view html_path) const {
  std::vector<std::string> out(content_.script_hashes.begin(), content_.script_hashes.end());
  // A page without an entry here still gets the hashes of the script files.
  for (const auto& page : content_.inline_hashes) {
    if (page.html_path == html_path) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace qlm::content
