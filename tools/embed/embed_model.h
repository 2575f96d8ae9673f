#pragma once
// Build-time side of the embedded client: reads dist/, compresses each file and computes the
// content-policy hash sources of its scripts, then writes the C++ table the host compiles in.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::embed {

struct SourceFile {
  std::string path;   // absolute within the site, e.g. "/assets/index-abc.js"
  std::string bytes;  // as served
};

// Every regular file below `dir`, sorted by site path.
std::vector<SourceFile> scan_directory(const std::filesystem::path& dir);

// "'sha256-<base64 of the SHA-256 digest>'".
std::string csp_hash_source(std::string_view bytes);

// The exact text between the tags of each inline (src-less) script element, in order.
std::vector<std::string> inline_scripts(std::string_view html);

std::string brotli_compress(std::string_view bytes);

// C++ source defining qlm::content::embedded_content() for these files.
std::string generate_source(const std::vector<SourceFile>& files);

}  // namespace qlm::embed
