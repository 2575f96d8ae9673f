#pragma once
// The client's files as compiled into the executable: a read-only table of Brotli-compressed
// files sorted by path, and the content-policy hash sources of their scripts.

#include <span>
#include <string_view>

namespace qlm::content {

struct EmbeddedFile {
  std::string_view path;        // absolute, e.g. "/assets/index-abc.js"
  std::string_view compressed;  // Brotli stream of the file's bytes
};

// Hash sources of the inline scripts of one HTML file, e.g. "'sha256-…'".
struct InlineScriptHashes {
  std::string_view html_path;
  std::span<const std::string_view> hashes;
};

struct EmbeddedContent {
  std::span<const EmbeddedFile> files;                // sorted by path
  std::span<const std::string_view> script_hashes;    // one per .js file, apply to every HTML page
  std::span<const InlineScriptHashes> inline_hashes;  // per HTML page
};

// Defined by the generated source (empty in a development-server build).
const EmbeddedContent& embedded_content();

}  // namespace qlm::content
