#include "shell/uri_scheme.h"

#include "shell/core/gref.h"
#include "shell/core/main_thread.h"
#include "shell/core/scheme_conversion.h"

#include <libsoup/soup.h>

#include <atomic>
#include <cassert>
#include <string>

namespace shell {

namespace {

using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, GFree<soup_message_headers_unref>>;

constexpr gsize kBodyChunk = 1024;
constexpr int kAnswerPriority = 200;

// Answers handed to the main thread and not yet finished there.
std::atomic<int> s_answersOnTheirWay = 0;

void fail(WebKitURISchemeRequest* request, GQuark domain, const char* message)
{
    GErrorPtr error(g_error_new_literal(domain, 0, message));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// A request that nobody answers (dropped for its invoke key, or let go of by whatever was to answer it) is failed at
// the network level, as a refused connection is: the page's fetch rejects with no status, header or text to read.
// Left open, the engine would keep the request and its body in this process for as long as the page keeps its fetch
// open, and a page sending large bodies could grow the program until the kernel ends it.
void failUnanswered(WebKitURISchemeRequest* request)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "no answer"));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// A scheme request kept alive until its answer has been handed to the engine; when the last owner lets go of it
// unanswered, it is failed then.
struct PendingRequest {
    explicit PendingRequest(WebKitURISchemeRequest* request)
        : request(GRef<WebKitURISchemeRequest>::retain(request))
    {
    }
    ~PendingRequest()
    {
        auto release = [request = request.release(), isAnswered = isAnswered.test()] {
            auto owned = GRef<WebKitURISchemeRequest>::adopt(request);
            if (!isAnswered)
                failUnanswered(owned.get());
        };
        // The last owner may be a worker thread; the engine object is only touched on the main thread.
        if (isMainThread())
            release();
        else
            runOnMainThread(release, kAnswerPriority);
    }
    GRef<WebKitURISchemeRequest> request;
    std::atomic_flag isAnswered;
};

std::vector<bridge::Header> requestHeaders(WebKitURISchemeRequest* request)
{
    std::vector<bridge::Header> headers;
    SoupMessageHeaders* soupHeaders = webkit_uri_scheme_request_get_http_headers(request);
    if (!soupHeaders)
        return headers;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soupHeaders);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value))
        headers.push_back({ name, value ? value : "" });
    return headers;
}

// A read error ends the body at what was read: the handler decides what a short body means.
// The engine resolves blob references in the body when asked for it, with a blob registry that exists only in its
// other processes: for a Blob, File or FormData body the UI process crashes here. Handlers call this only for
// requests they have admitted on their headers (see bridge::BodyReader).
std::vector<std::uint8_t> requestBody(WebKitURISchemeRequest* request)
{
    std::vector<std::uint8_t> body;
    auto stream = GRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream)
        return body;
    std::uint8_t chunk[kBodyChunk];
    while (true) {
        GError* rawError = nullptr;
        gssize count = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, &rawError);
        GErrorPtr error(rawError);
        if (count <= 0)
            break;
        body.insert(body.end(), chunk, chunk + count);
    }
    return body;
}

void finish(WebKitURISchemeRequest* request, bridge::SchemeResponse response)
{
    const EngineResponse parts = engineResponse(response);
    // The body is handed over as one buffer, without a copy.
    using Body = std::vector<std::uint8_t>;
    auto body = std::make_unique<Body>(std::move(response.body));
    const gsize length = body->size();
    const std::uint8_t* data = body->data();
    GBytesPtr bytes(g_bytes_new_with_free_func(data, length, destroyOwned<Body>, body.release()));
    auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

    auto answer = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), gint64(length)));
    webkit_uri_scheme_response_set_status(answer.get(), guint(parts.status), nullptr);
    if (parts.contentType)
        webkit_uri_scheme_response_set_content_type(answer.get(), parts.contentType->c_str());
    SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    for (const auto& header : parts.headers)
        soup_message_headers_append(headers.get(), header.name.c_str(), header.value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers.release()); // takes the header list
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// What a registered scheme keeps: its name and the context's handlers.
struct RegisteredScheme {
    std::string name;
    std::shared_ptr<const SchemeHandlers> handlers;
};

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) noexcept
{
    const RegisteredScheme& scheme = *static_cast<const RegisteredScheme*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri) {
        fail(request, G_FILE_ERROR, "Could not get uri.");
        return;
    }
    // The answer is the requesting view's own: its labels authorise the call, its origin heads the reply. A
    // request that names no view of ours has nobody to be answered as, and one from a view without the bridge
    // reaches nothing of the program's (it has no handler).
    auto handler = scheme.handlers->find(webkit_uri_scheme_request_get_web_view(request));
    if (handler == scheme.handlers->end()) {
        fail(request, G_URI_ERROR, "failed to acquire webview reference");
        return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    auto built = buildSchemeRequest(method ? method : "GET", uri, requestHeaders(request));
    if (!built) {
        fail(request, G_URI_ERROR, "Internal server error: could not create request.");
        return;
    }

    auto pending = std::make_shared<PendingRequest>(request);
    built->readBody = [pending] {
        assert(isMainThread());
        return requestBody(pending->request.get());
    };
    bridge::SchemeResponder responder = [pending](bridge::SchemeResponse response) {
        if (pending->isAnswered.test_and_set())
            return;
        // An answer made on the main thread (every refusal is) completes at once, unless an answer made earlier
        // elsewhere is still on its way here: answers complete in the order they were made.
        if (isMainThread() && s_answersOnTheirWay.load() == 0) {
            finish(pending->request.get(), std::move(response));
            return;
        }
        ++s_answersOnTheirWay;
        runOnMainThread([pending, response = std::move(response)]() mutable {
            --s_answersOnTheirWay;
            finish(pending->request.get(), std::move(response));
        },
            kAnswerPriority);
    };
    handler->second(scheme.name, std::move(*built), std::move(responder));
}

} // namespace

void registerUriScheme(WebKitWebContext* context, std::string_view name, std::shared_ptr<const SchemeHandlers> handlers)
{
    assert(isMainThread());
    auto scheme = std::make_unique<RegisteredScheme>(RegisteredScheme { std::string(name), std::move(handlers) });
    const std::string schemeName = scheme->name;
    webkit_web_context_register_uri_scheme(context, schemeName.c_str(), onSchemeRequest, scheme.release(), destroyOwned<RegisteredScheme>);
}

} // namespace shell
