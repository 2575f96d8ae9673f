/*
 * Turns a request path into a stored file, its media type and, for HTML, its policy. serve()
 * normalises the path, picks the first candidate the store contains and asks prepared() for the
 * entry. prepared() fills a cache guarded by one mutex, and responses share the cached body
 * instead of copying it.
 */
#include "content/content_server.h"

#include "common/text.h"

#include <algorithm>

namespace qlm::content {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool looks_like_html(std::string_view body) {
  // The set skips white space and the three bytes of a UTF-8 byte order mark, in any order.
  const size_t start = body.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  if (start == std::string_view::npos) return false;
  body.remove_prefix(start);
  return text::starts_with_lower(body, "<!doctype html") || text::starts_with_lower(body, "<html");
}

}  // namespace

std::string mime_type_for(std::string_view requested_path, std::string_view body) {
  // The body is tested before the name because serve() may answer a missing "/app.js" with the
  // start page, whose type must then be HTML.
  if (looks_like_html(body)) return "text/html";
  if (ends_with(requested_path, ".html")) return "text/html";
  if (ends_with(requested_path, ".js") || ends_with(requested_path, ".mjs")) return "text/javascript";
  if (ends_with(requested_path, ".css")) return "text/css";
  if (ends_with(requested_path, ".svg")) return "image/svg+xml";
  if (ends_with(requested_path, ".png")) return "image/png";
  if (ends_with(requested_path, ".json")) return "application/json";
  return "application/octet-stream";
}

std::optional<ContentResponse> ContentServer::serve(std::string_view path) const {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string key = text::percent_decode(path);
  if (key.empty()) {
    key = "index.html";
  } else if (key.front() == '/') {
    key.erase(0, 1);
  }

  // The order decides which file wins: "/docs/" gives the key "docs" and tries "/docs",
  // "/docs.html", "/docs/index.html", then the start page. That last candidate lets paths with no
  // file of their own still load the client.
  const std::string candidates[] = {"/" + key, "/" + key + ".html", "/" + key + "/index.html", "/index.html"};
  const auto hit = std::find_if(std::begin(candidates), std::end(candidates),
                                [&](const std::string& c) { return store_.contains(c); });
  if (hit == std::end(candidates)) return std::nullopt;

  const auto entry = prepared(*hit);
  if (!entry) return std::nullopt;

  ContentResponse response;
  response.body = entry->body;
  response.mime_type = mime_type_for(path, *entry->body);
  // A path without a known extension ("/about" served from "/about.html") takes the type of
  // the file that answered it.
  if (response.mime_type == "application/octet-stream") response.mime_type = mime_type_for(*hit, *entry->body);
  response.content_security_policy = entry->content_security_policy;
  return response;
}

std::shared_ptr<const ContentServer::Prepared> ContentServer::prepared(const std::string& key) const {
  // The lock is held through decompression, so simultaneous first requests for one key do the work
  // once, while requests for other keys wait too.
  std::lock_guard lock(mutex_);
  if (const auto it = prepared_.find(key); it != prepared_.end()) return it->second;
  auto body = store_.read(key);
  // A failure is not cached; the next request tries again.
  if (!body) return nullptr;
  auto entry = std::make_shared<Prepared>();
  entry->body = std::make_shared<const std::string>(std::move(*body));
  if (ends_with(key, ".html")) entry->content_security_policy = render_policy(policy_, store_.script_hashes_for(key));
  prepared_.emplace(key, entry);
  return entry;
}

}  // namespace qlm::content
