// asset_scheme.cpp - one request of the webview on the application's origin, answered from the
// embedded assets with the page policy as a response header on HTML pages.
#include "gtk/asset_scheme.hpp"

#include <string>
#include <vector>

#include "gtk/gobject_util.hpp"
#include "shell/assets/asset_server.hpp"
#include "shell/host/app_context.hpp"

namespace shell::gtk {
namespace {

// Answers the webview's requests on the application's scheme from assets held in memory.
// Registration ties one handler to the web context; each request then passes an origin check and
// an asset lookup, and ends either in an error or in a 200 response with its body, type and
// headers. The asset set travels as the handler's raw user data, so it must outlive the requests.
void refuse(WebKitURISchemeRequest* request, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetSet*>(data);
  // The closing slash is part of the comparison: without it, a longer host that merely begins with
  // the application's host would pass the prefix test.
  const std::string origin = std::string(kAppScheme) + "://" + std::string(kAppHost) + "/";
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!uri.starts_with(origin)) {
    refuse(request, "no such page: " + uri);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto answer = serve_asset(*assets, path != nullptr ? path : "/");
  if (!answer) {
    refuse(request, answer.error());
    return;
  }
  // The body moves to the heap because the webview may read the stream after this function has
  // returned. The GBytes points into the vector without copying, and its free function deletes the
  // vector with the last reference.
  auto* body = new std::vector<std::uint8_t>(std::move(answer->body));
  GBytes* raw = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, body);
  Ref<GInputStream> stream(g_memory_input_stream_new_from_bytes(raw));
  const auto length = static_cast<gint64>(g_bytes_get_size(raw));
  // Drops only this function's reference; the stream holds its own and keeps the bytes alive.
  g_bytes_unref(raw);
  Ref<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  const std::string content_type(answer->content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (answer->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", answer->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetSet* assets) {
  const std::string scheme(kAppScheme);
  // The cast only fits the C signature: the handler turns the pointer back into a const AssetSet
  // and never writes through it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_app_request, const_cast<AssetSet*>(assets),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace shell::gtk
