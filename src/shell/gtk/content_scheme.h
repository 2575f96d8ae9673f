#pragma once
// The app's private origin: requests for qlm://localhost/… are answered from the embedded
// content, with its content security policy on HTML pages.

#include "content/content_server.h"

#include <webkit2/webkit2.h>

namespace qlm::shell::gtk {

inline constexpr const char* kContentScheme = "qlm";

// `content` may be null (nothing is found) and must outlive the context.
void serve_content_scheme(WebKitWebContext* context, const content::ContentServer* content);

}  // namespace qlm::shell::gtk
