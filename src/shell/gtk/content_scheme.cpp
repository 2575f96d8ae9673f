/*
 * Answers requests for the content scheme out of the content server, which travels as the
 * callback's data. A path that is not found ends the request with an error; a hit goes out as
 * status 200 with its type, its policy if it has one, and a stream over the cached body. The body
 * is shared, not copied: a heap-held shared_ptr goes with the bytes, and release_body deletes it
 * when GLib lets go of them.
 */
#include "shell/gtk/content_scheme.h"

#include <libsoup/soup.h>

namespace qlm::shell::gtk {
namespace {

void release_body(gpointer held) { delete static_cast<std::shared_ptr<const std::string>*>(held); }

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* content = static_cast<const content::ContentServer*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null server and an unknown path end in the same empty result. A request without a path asks
  // for "/".
  const auto response = content ? content->serve(path ? path : "/") : std::nullopt;
  if (!response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream reads the server's cached bytes in place and keeps them alive while it does.
  const auto& body = response->body;
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), &release_body,
                                             new std::shared_ptr<const std::string>(body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_content_type(reply, response->mime_type.c_str());
  webkit_uri_scheme_response_set_status(reply, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->mime_type.c_str());
  if (response->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply);
  // WebKit holds its own references by now, so dropping these leaves the body alive until the
  // stream is finished with.
  g_object_unref(reply);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void serve_content_scheme(WebKitWebContext* context, const content::ContentServer* content) {
  webkit_web_context_register_uri_scheme(context, kContentScheme, &on_scheme_request,
                                         const_cast<content::ContentServer*>(content), nullptr);
}

}  // namespace qlm::shell::gtk
