// Fuzz target: the content server's handling of a request path, any bytes, percent-encoded or
// not, through lookup and the fallbacks to the start page. The answer is always a stored file
// (the one the lookup rules name, else the start page) with its own bytes and type, and every
// HTML answer carries that page's policy header.
//
// The table is a small site shaped like the client's build, compressed and hashed as the
// build does it.
//
// Build and run with scripts/fuzz.sh (clang's libFuzzer).

#include "content/content_server.h"
#include "embed_model.h"
#include "fuzz_checks.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace qlm;

namespace {

const std::map<std::string, std::string> kSite = {
    {"/index.html",
     "<!doctype html>\n<html><head><script type=\"module\" crossorigin src=\"/assets/index-A1.js\"></script></head>\n"
     "<body><div id=\"root\"></div>\n<script>\n  window.booted = 1;\n</script>\n</body></html>\n"},
    {"/about.html", "<p>about</p>"},
    {"/docs/index.html", "<!DOCTYPE html><title>docs</title><script>docs()</script>"},
    {"/assets/index-A1.js", "import('./Login-B2.js');\n"},
    {"/assets/Login-B2.js", "export const x = 1;\n"},
    {"/assets/index-C3.css", ":root{--color-bg:#0f0f14}\n"},
    {"/weird name.js", "// spaces in names\n"},
};

// The table as the build lays it out, and the policy each page must carry.
struct Site {
  std::vector<std::string> compressed;
  std::vector<content::EmbeddedFile> files;
  std::vector<std::string> script_hash_text;
  std::vector<std::string_view> script_hashes;
  std::vector<std::vector<std::string>> inline_text;
  std::vector<std::vector<std::string_view>> inline_views;
  std::vector<content::InlineScriptHashes> inline_pages;
  content::EmbeddedContent table;
  std::map<std::string, std::string> policy_of_page;

  Site() {
    compressed.reserve(kSite.size());
    for (const auto& [path, bytes] : kSite) {
      compressed.push_back(embed::brotli_compress(bytes));
      files.push_back({path, compressed.back()});
      if (path.ends_with(".js")) script_hash_text.push_back(embed::csp_hash_source(bytes));
    }
    script_hashes.assign(script_hash_text.begin(), script_hash_text.end());
    inline_text.reserve(kSite.size());
    inline_views.reserve(kSite.size());
    for (const auto& [path, bytes] : kSite) {
      if (!path.ends_with(".html")) continue;
      std::vector<std::string>& own = inline_text.emplace_back();
      for (const std::string& script : embed::inline_scripts(bytes)) own.push_back(embed::csp_hash_source(script));
      inline_views.emplace_back(own.begin(), own.end());
      inline_pages.push_back({path, inline_views.back()});
      std::vector<std::string> hashes = script_hash_text;
      hashes.insert(hashes.end(), own.begin(), own.end());
      policy_of_page[path] = content::render_policy(content::configured_policy(true), hashes);
    }
    table = {files, script_hashes, inline_pages};
  }
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The stored file a path must be answered with: one trailing "/" dropped, "%XY" decoded, then
// the key itself, key + ".html", key + "/index.html", else the start page.
std::string expected_file(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string key;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && path.size() - i > 2 && hex_digit(path[i + 1]) >= 0 && hex_digit(path[i + 2]) >= 0) {
      key.push_back(static_cast<char>(hex_digit(path[i + 1]) * 16 + hex_digit(path[i + 2])));
      i += 2;
    } else {
      key.push_back(path[i]);
    }
  }
  if (key.empty()) key = "index.html";
  if (key.front() == '/') key.erase(0, 1);
  for (const std::string& candidate : {"/" + key, "/" + key + ".html", "/" + key + "/index.html"}) {
    if (kSite.contains(candidate)) return candidate;
  }
  return "/index.html";
}

const char* mime_of(std::string_view file) {
  if (file.ends_with(".html")) return "text/html";
  if (file.ends_with(".js")) return "text/javascript";
  return "text/css";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Site site;
  static const content::ContentStore store(site.table);
  static const content::ContentServer server(store, content::configured_policy(true));

  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto response = server.serve(path);
  fuzz::require(response.has_value(), "every path is answered");

  const std::string file = expected_file(path);
  fuzz::require(*response->body == kSite.at(file), "the answer is the file the lookup names, else the start page");
  fuzz::require(response->mime_type == mime_of(file), "the answer is typed by its file");
  if (file.ends_with(".html")) {
    fuzz::require(response->content_security_policy == site.policy_of_page.at(file), "a page carries its policy");
  } else {
    fuzz::require(!response->content_security_policy, "only pages carry a policy");
  }
  return 0;
}
