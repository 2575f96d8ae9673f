// Serving the embedded client: lookup fallbacks, the content policy and MIME types, and the
// generator's compression and hashes, over a small site built from a fixture folder.

#include "content/content_server.h"
#include "embed_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace qlm;

namespace {

// Has one script with a src and one inline. The line breaks and indent inside the inline script
// are part of the text that gets hashed, so editing them means editing the policy test too.
const char* kIndexHtml =
    "<!doctype html>\n<html><head><script type=\"module\" crossorigin src=\"/assets/index-A1.js\"></script></head>\n"
    "<body><div id=\"root\"></div>\n<script>\n  window.booted = 1;\n</script>\n</body></html>\n";

// Holds both the strings and the views into them, so it must not be copied, and its owning vectors
// must not change once the views are taken. It has to outlive any ContentStore built on its
// content.
struct Fixture {
  fs::path dir;
  std::vector<embed::SourceFile> sources;
  // Owned storage behind the spans of `content`.
  std::vector<std::string> compressed;
  std::vector<content::EmbeddedFile> files;
  std::vector<std::string> hash_text;
  std::vector<std::string_view> hashes;
  std::vector<std::string> inline_text;
  std::vector<std::string_view> inline_views;
  std::vector<content::InlineScriptHashes> inline_pages;
  content::EmbeddedContent content;
};

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps the bytes exactly as given, since they are hashed and compared later. The
  // temporary stream closes at the end of the statement, so the file is complete before the folder
  // is scanned.
  std::ofstream(path, std::ios::binary) << text;
}

std::unique_ptr<Fixture> make_site() {
  auto f = std::make_unique<Fixture>();
  // The process id keeps test programs running at the same time apart, and the removal below
  // clears what an earlier run with the same id may have left.
  f->dir = fs::temp_directory_path() / ("qlm-content-" + std::to_string(::getpid()));
  fs::remove_all(f->dir);
  write(f->dir / "index.html", kIndexHtml);
  write(f->dir / "assets/index-A1.js", "import('./Login-B2.js');\n");
  write(f->dir / "assets/Login-B2.js", "export const x = 1;\n");
  write(f->dir / "assets/index-C3.css", ":root{--color-bg:#0f0f14}\n");
  write(f->dir / "about.html", "<p>about</p>");
  write(f->dir / "docs/index.html", "<!DOCTYPE html><title>docs</title><script>docs()</script>");
  write(f->dir / "weird name.js", "// spaces in names\n");

  f->sources = embed::scan_directory(f->dir);
  f->compressed.reserve(f->sources.size());
  f->inline_text.reserve(8);
  for (const auto& source : f->sources) {
    f->compressed.push_back(embed::brotli_compress(source.bytes));
    // The hash is taken over the original bytes, not the compressed ones, because a browser checks
    // the script text it receives after decompression.
    if (source.path.ends_with(".js")) f->hash_text.push_back(embed::csp_hash_source(source.bytes));
  }
  // Views are taken only now that the owning vectors are complete. Growing one later could move
  // its strings and leave these views dangling.
  for (size_t i = 0; i < f->sources.size(); ++i) f->files.push_back({f->sources[i].path, f->compressed[i]});
  for (const auto& h : f->hash_text) f->hashes.push_back(h);
  // Keeps index pairs because inline_views does not exist yet. If about, docs and index were
  // scanned in that order, their pairs would be 0-0, 0-1 and 1-2, the first being empty because
  // about.html has no script.
  std::vector<std::pair<size_t, size_t>> ranges;
  for (const auto& source : f->sources) {
    if (!source.path.ends_with(".html")) continue;
    const size_t start = f->inline_text.size();
    for (const auto& script : embed::inline_scripts(source.bytes)) f->inline_text.push_back(embed::csp_hash_source(script));
    ranges.push_back({start, f->inline_text.size()});
  }
  for (const auto& h : f->inline_text) f->inline_views.push_back(h);
  size_t r = 0;
  for (const auto& source : f->sources) {
    if (!source.path.ends_with(".html")) continue;
    // Pairs the next range with the next HTML page, which holds only while this loop and the one
    // that filled ranges visit the same sources with the same filter.
    const auto [start, end] = ranges[r++];
    f->inline_pages.push_back({source.path, std::span(f->inline_views).subspan(start, end - start)});
  }
  f->content = {f->files, f->hashes, f->inline_pages};
  return f;
}

// Returns the command's standard output without trailing line ends. The exit status is dropped and
// a failed popen gives an empty string, so the caller has to treat empty output as failure.
std::string shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class ContentServing : public ::testing::Test {
 protected:
  // The site is built once and shared by the suite, whose tests only read it. release() gives up
  // ownership, so TearDownTestSuite must delete it.
  static void SetUpTestSuite() { site = make_site().release(); }
  static void TearDownTestSuite() {
    // Comes before the delete because the path itself is stored in the fixture.
    fs::remove_all(site->dir);
    delete site;
  }
  static Fixture* site;
};
Fixture* ContentServing::site = nullptr;

}  // namespace

// No path in the table is an error: what matches no file gets the start page. For "/docs/" the
// slash is dropped and "/index.html" added, which finds docs/index.html.
TEST_F(ContentServing, ResolvesPathsWithTheirFallbacks) {
  content::ContentStore store(site->content);
  content::ContentServer server(store, content::configured_policy(false));
  const std::string index = kIndexHtml;
  struct Case {
    const char* path;
    std::string expected_body;
    const char* mime;
    // True for exactly the rows typed text/html. The missing script is among them, since type and
    // policy follow the body served, not the path requested.
    bool has_policy;
  } cases[] = {
      {"/", index, "text/html", true},
      {"", index, "text/html", true},
      {"/index.html", index, "text/html", true},
      {"/assets/index-A1.js", "import('./Login-B2.js');\n", "text/javascript", false},
      {"/assets/index-C3.css", ":root{--color-bg:#0f0f14}\n", "text/css", false},
      {"/assets/Login-B2.js/", "export const x = 1;\n", "text/javascript", false},  // one trailing "/" dropped
      {"/weird%20name.js", "// spaces in names\n", "text/javascript", false},       // percent-decoded
      {"/about", "<p>about</p>", "text/html", true},                                 // + ".html"
      {"/docs", "<!DOCTYPE html><title>docs</title><script>docs()</script>", "text/html", true},  // + "/index.html"
      {"/docs/", "<!DOCTYPE html><title>docs</title><script>docs()</script>", "text/html", true},
      {"/assets/missing-Z9.js", index, "text/html", true},  // unknown script → start page, typed as HTML
      {"/courses/c1/live", index, "text/html", true},       // client route → start page
      {"/%zz", index, "text/html", true},                   // undecodable escape stays literal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = server.serve(c.path);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(*response->body, c.expected_body);
    EXPECT_EQ(response->mime_type, c.mime);
    EXPECT_EQ(response->content_security_policy.has_value(), c.has_policy);
  }
}

TEST_F(ContentServing, PolicyListsDirectivesInOrderThenEveryScriptHashThenTheInlineHash) {
  content::ContentStore store(site->content);
  content::ContentServer server(store, content::configured_policy(false));
  const auto policy = *server.serve("/")->content_security_policy;

  const std::string script_src =
      "script-src 'self' 'unsafe-inline' https://www.youtube.com https://s.ytimg.com https://*.firebaseio.com";
  const std::string expected_prefix =
      "default-src 'self'; frame-src https://www.youtube.com; " + script_src;
  // Checked first and fatally, so that a wrong source list is reported by itself instead of inside
  // one long mismatch with the hashes.
  ASSERT_EQ(policy.substr(0, expected_prefix.size()), expected_prefix);

  std::string hashes;
  // The expected order is the scan order of the script files, with the page's own inline hash
  // last. Stylesheets add no hash.
  for (const auto& source : site->sources) {
    if (source.path.ends_with(".js")) hashes += " " + embed::csp_hash_source(source.bytes);
  }
  hashes += " " + embed::csp_hash_source("\n  window.booted = 1;\n");
  EXPECT_EQ(policy,
            expected_prefix + hashes +
                "; connect-src 'self' https: wss:; font-src 'self' https://fonts.gstatic.com; "
                "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com https://fonts.gstatic.com; "
                "img-src 'self' data: https: blob:; media-src blob: 'self' https://*.googlevideo.com "
                "https://*.youtube.com");

  // Another page gets the script files' hashes and its own inline hash, not the start page's.
  const auto docs = *server.serve("/docs")->content_security_policy;
  EXPECT_NE(docs.find(embed::csp_hash_source("docs()")), std::string::npos);
  // Guards against one policy being built for all pages, which would let the start page's inline
  // script run in the docs page.
  EXPECT_EQ(docs.find(embed::csp_hash_source("\n  window.booted = 1;\n")), std::string::npos);
}

TEST_F(ContentServing, EachEntryIsPreparedOnceAndSharedByEveryRequestForIt) {
  content::ContentStore store(site->content);
  content::ContentServer server(store, content::configured_policy(false));
  const auto first = *server.serve("/");
  // The start page answers its own paths and every client route with the same bytes and policy.
  for (const char* path : {"/", "/index.html", "/courses/c1/live"}) {
    SCOPED_TRACE(path);
    const auto again = *server.serve(path);
    // Compares addresses, not text: equal text could also come from decompressing the entry again
    // for each request.
    EXPECT_EQ(again.body.get(), first.body.get());
    EXPECT_EQ(again.content_security_policy, first.content_security_policy);
  }
  // Both responses live until the end of the statement, so two separately prepared bodies could
  // not share an address here.
  EXPECT_EQ(server.serve("/assets/index-A1.js")->body.get(), server.serve("/assets/index-A1.js")->body.get());
  EXPECT_NE(server.serve("/assets/index-A1.js")->body.get(), first.body.get());

  // Requests from several threads at once get the one prepared entry.
  content::ContentServer fresh(store, content::configured_policy(false));
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    // Each thread writes only its own slot of a vector that no longer grows, so no lock is needed,
    // and the slots are read only after every join.
    threads.emplace_back([&, i] { seen[i] = fresh.serve("/assets/Login-B2.js")->body.get(); });
  }
  for (auto& thread : threads) thread.join();
  for (const auto* body : seen) EXPECT_EQ(body, seen[0]);
}

// The closing semicolon in the searched text shows that the loopback sources come last in
// connect-src. The ordinary build must not mention the address anywhere.
TEST(ContentPolicy, LocalCloudBuildAlsoAdmitsLoopbackHttpAndWebSockets) {
  const auto policy = content::render_policy(content::configured_policy(true), {});
  EXPECT_NE(policy.find("connect-src 'self' https: wss: http://127.0.0.1:* ws://127.0.0.1:*;"), std::string::npos);
  EXPECT_EQ(content::render_policy(content::configured_policy(false), {}).find("127.0.0.1"), std::string::npos);
}

// Markup counts only at the start of the body, after optional white space, so a script that merely
// quotes <html> stays a script. A fragment such as <p> is not recognised and gets its type from
// .html, and an extension without a known type falls back to application/octet-stream.
TEST(ContentMime, HtmlIsRecognisedByContentFirstThenByExtension) {
  struct Case {
    const char* path;
    const char* body;
    const char* mime;
  } cases[] = {
      {"/x.js", "<!DOCTYPE html><p>", "text/html"},
      {"/x.js", "  <html lang=en>", "text/html"},
      {"/x.js", "console.log('<html>')", "text/javascript"},
      {"/x.css", "body{}", "text/css"},
      {"/x.html", "<p>fragment</p>", "text/html"},
      {"/x.bin", "\x01\x02", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content::mime_type_for(c.path, c.body), c.mime) << c.path << " " << c.body;
}

TEST(ContentStore, CorruptCompressedEntryIsNotServedAsGarbage) {
  const content::EmbeddedFile files[] = {{"/index.html", "not brotli at all"}};
  const content::EmbeddedContent broken{files, {}, {}};
  content::ContentStore store(broken);
  EXPECT_FALSE(store.read("/index.html").has_value());
  content::ContentServer server(store, {});
  // The unreadable entry is the start page itself, so there is no further fallback and serve() has
  // to give no answer.
  EXPECT_FALSE(server.serve("/").has_value());
  EXPECT_FALSE(server.serve("/").has_value());  // a failure is not remembered as an answer
}

TEST(EmbedGenerator, HashesMatchAnIndependentComputation) {
  const fs::path dir = fs::temp_directory_path() / ("qlm-hash-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Covers no input at all, a short text, and 100002 bytes ending in a two-byte UTF-8 character,
  // so the data spans many SHA-256 blocks.
  const std::string samples[] = {"", "console.log(1)\n", std::string(100000, 'x') + "\xC3\xA9"};
  for (size_t i = 0; i < std::size(samples); ++i) {
    const fs::path file = dir / ("s" + std::to_string(i));
    std::ofstream(file, std::ios::binary) << samples[i];
    // The digest goes through the pipe as raw bytes, since the policy needs base64 of the 32 bytes
    // and not of their hex text. -A keeps the result on one line.
    const auto expected = shell("openssl dgst -sha256 -binary '" + file.string() + "' | openssl base64 -A");
    // Without this check a missing tool would look like a wrong hash.
    ASSERT_FALSE(expected.empty()) << "openssl CLI not available";
    EXPECT_EQ(embed::csp_hash_source(samples[i]), "'sha256-" + expected + "'");
  }
  fs::remove_all(dir);
}

// Tag names match in any case, and a script with src is left out, while one with other attributes
// such as data-x counts as inline. White space next to the tags is kept, because trimming it would
// change the hash.
TEST(EmbedGenerator, InlineScriptTextIsExactlyWhatLiesBetweenTheTags) {
  const auto scripts = embed::inline_scripts(
      "<SCRIPT type=module src=\"/a.js\"></SCRIPT><script>\n  one();\n  </script><p><script data-x>two()</script>");
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], "\n  one();\n  ");
  EXPECT_EQ(scripts[1], "two()");
}

TEST(EmbedGenerator, CompressionRoundTrips) {
  // The long run shrinks to far less than its 300000 characters, so the decompressor cannot size
  // its output from its input, and the distinct tail would reveal output that was cut short.
  const std::string text = std::string(300000, 'a') + "tail \xE2\x80\x94";
  EXPECT_EQ(content::brotli_decompress(embed::brotli_compress(text)), text);
  EXPECT_EQ(content::brotli_decompress(embed::brotli_compress("")), "");
}
