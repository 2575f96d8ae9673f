#pragma once
// Lookups over the embedded table: path → decompressed bytes, and HTML path → script hashes.

#include "content/embedded.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::content {

// Decompresses a Brotli stream; nullopt when the stream is corrupt.
std::optional<std::string> brotli_decompress(std::string_view compressed);

class ContentStore {
 public:
  explicit ContentStore(const EmbeddedContent& content) : content_(content) {}

  bool contains(std::string_view path) const;
  // Fresh decompressed copy per call; nothing is cached between requests.
  std::optional<std::string> read(std::string_view path) const;
  // Every script file's hash, then the page's own inline-script hashes.
  std::vector<std::string> script_hashes_for(std::string_view html_path) const;
  bool empty() const { return content_.files.empty(); }

 private:
  const EmbeddedFile* find(std::string_view path) const;
  const EmbeddedContent& content_;
};

}  // namespace qlm::content
