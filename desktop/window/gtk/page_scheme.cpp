/*
 * Answers the web view's requests on the app's scheme from the files of the embedded page. A
 * request passes an origin check, a lookup by path and an inflation in memory, then goes back with
 * its MIME type and the content policy; a step that fails ends it with an error instead. The
 * handler reads the AppContext given at registration.
 */
#include "desktop/window/gtk/page_scheme.h"

#include <iostream>
#include <string>

#include "desktop/window/app_origin.h"

namespace lumeno::desktop {

namespace {

// Finishes the request, so a caller must return at once and not answer it again. A failed
// inflation is also reported as "not found"; the text alone tells the cases apart.
void fail(WebKitURISchemeRequest* request, const std::string& why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const AppContext*>(data);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_uri(uri)) return fail(request, "not a page of the application: " + uri);
  const PageAsset* asset = find_page_asset(*context->page, page_request_path(app_uri_path(uri)));
  if (asset == nullptr) return fail(request, "the page has no entry");
  core::Result<std::string> inflated = inflate_page_asset(*asset);
  if (!inflated.ok()) {
    std::cerr << inflated.error().text() << "\n";
    return fail(request, inflated.error().text());
  }
  // The string moves to the heap because the stream may be read after this function returns. The
  // GBytes borrows its buffer without a copy and deletes the string when the last reference goes.
  auto* bytes = new std::string(std::move(inflated).value());
  GBytes* body = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  std::string mime(asset->mime);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", context->content_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop this function's own references; WebKit holds the response, and through it the
  // stream and bytes, for as long as it reads.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

}  // namespace

void serve_page_scheme(WebKitWebContext* web_context, const AppContext& context) {
  std::string scheme(kAppScheme);
  // The context is passed by address, not copied. The const_cast only fits it to gpointer: the
  // handler casts it back to const.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_page_request,
                                         const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace lumeno::desktop
