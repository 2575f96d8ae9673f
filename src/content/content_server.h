#pragma once
// Answers the web view's requests on the app's private origin from the embedded table.

#include "content/content_policy.h"
#include "content/content_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace qlm::content {

struct ContentResponse {
  std::string body;
  std::string mime_type;
  std::optional<std::string> content_security_policy;  // HTML only
};

class ContentServer {
 public:
  ContentServer(const ContentStore& store, ContentPolicy policy) : store_(store), policy_(std::move(policy)) {}

  // `path` is the URL's path (no query or fragment). nullopt: not found, which happens
  // only when the table has no start page.
  std::optional<ContentResponse> serve(std::string_view path) const;

 private:
  const ContentStore& store_;
  ContentPolicy policy_;
};

// "text/html" for recognisable HTML whatever the name, else by the requested path's extension.
std::string mime_type_for(std::string_view requested_path, std::string_view body);

}  // namespace qlm::content
