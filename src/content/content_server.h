#pragma once
// Answers the web view's requests on the app's private origin from the embedded table.

#include "content/content_policy.h"
#include "content/content_store.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qlm::content {

struct ContentResponse {
  // Shared with the server's cache: the same bytes answer every request for the entry.
  std::shared_ptr<const std::string> body;
  std::string mime_type;
  std::optional<std::string> content_security_policy;  // HTML only
};

// Each entry is decompressed, and an HTML entry's policy rendered, on its first request only;
// later requests share the result. Safe to call from several threads.
class ContentServer {
 public:
  ContentServer(const ContentStore& store, ContentPolicy policy) : store_(store), policy_(std::move(policy)) {}

  // `path` is the URL's path (no query or fragment). nullopt: not found, which happens
  // only when the table has no start page (or its entry is corrupt).
  std::optional<ContentResponse> serve(std::string_view path) const;

 private:
  struct Prepared {
    std::shared_ptr<const std::string> body;
    std::optional<std::string> content_security_policy;
  };
  // The entry `key` ready to send, prepared on first use; null when it cannot be decompressed.
  std::shared_ptr<const Prepared> prepared(const std::string& key) const;

  const ContentStore& store_;
  ContentPolicy policy_;
  mutable std::mutex mutex_;
  mutable std::unordered_map<std::string, std::shared_ptr<const Prepared>> prepared_;
};

// "text/html" for recognisable HTML whatever the name, else by the requested path's extension.
std::string mime_type_for(std::string_view requested_path, std::string_view body);

}  // namespace qlm::content
