/*
 * Sends one blocking POST through a new libcurl handle and reports what happened in an
 * HttpExchange instead of throwing for transport failures. Setup failures return early with status
 * 0 and a description. After that the response body is gathered by a write callback, and status
 * and error are recorded separately so the reader can tell a broken-off answer from none.
 */
#include "commands/assistant/http_post.h"

#include <curl/curl.h>

#include <memory>

namespace qlm::assistant {
namespace {

// curl_global_init is not safe to race with itself on every libcurl build; run it once.
CURLcode global_init_result() {
  // A function-local static is initialised once even when threads arrive together; a failure is
  // kept and reported by each later call.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  return result;
}

size_t append_to_string(char* data, size_t size, size_t count, void* sink) {
  // An exception must not travel through libcurl's C frames, so it is turned into a short count.
  try {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
  } catch (...) {
    return 0;  // makes libcurl stop with a write error
  }
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string describe(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail != nullptr && *detail != '\0' && text != detail) text += std::string(": ") + detail;
  return text;
}

}  // namespace

HttpExchange post(const std::string& url, const std::vector<std::string>& headers, const std::string& body) {
  HttpExchange exchange;
  if (const CURLcode init = global_init_result(); init != CURLE_OK) {
    exchange.transport_error = describe(init, nullptr);
    return exchange;
  }
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    exchange.transport_error = "could not create an HTTP client";
    return exchange;
  }
  std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
  for (const std::string& header : headers) {
    // curl_slist_append returns the head of the list, normally the same pointer it was given.
    // Hence release before reset: resetting directly would free nodes that are still in use. On
    // failure the old list stays owned and is freed on return.
    curl_slist* extended = curl_slist_append(header_list.get(), header.c_str());
    if (extended == nullptr) {
      exchange.transport_error = "could not build the request headers";
      return exchange;
    }
    header_list.release();
    header_list.reset(extended);
  }
  // libcurl would otherwise hold back larger bodies waiting for "100 Continue".
  if (curl_slist* extended = curl_slist_append(header_list.get(), "Expect:")) {
    header_list.release();
    header_list.reset(extended);
  }

  char error_detail[CURL_ERROR_SIZE] = {};
  CURL* handle = easy.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals, which are unsuitable in a process with several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // libcurl does not copy these bytes, so body must stay alive until the transfer ends; the
  // explicit size below lets it contain zero bytes.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_to_string);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &exchange.body);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_detail);

  const CURLcode code = curl_easy_perform(handle);
  // Read even after a failure: a transfer that broke off after the headers has both a status and
  // an error.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &exchange.status);
  if (code != CURLE_OK) exchange.transport_error = describe(code, error_detail);
  return exchange;
}

}  // namespace qlm::assistant
