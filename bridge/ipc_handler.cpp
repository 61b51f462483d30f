#include "bridge/ipc_handler.h"

#include "bridge/invoke_request.h"
#include "bridge/js_value.h"
#include "bridge/responders.h"

#include "config/permission_authority.h"

namespace bridge {

SchemeResponse plainTextResponse(int status, std::string_view text)
{
    SchemeResponse response;
    response.status = status;
    response.headers.push_back({ "Content-Type", "text/plain" });
    response.body.assign(text.begin(), text.end());
    return response;
}

IpcHandler::IpcHandler(const Dispatcher& dispatcher, std::shared_ptr<ChannelDataCache> cache)
    : m_dispatcher(dispatcher)
    , m_cache(std::move(cache))
{
}

void IpcHandler::handleSchemeRequest(const InvokeContext& context, const SchemeRequest& request, SchemeResponder responder) const
{
    // Every answer carries the CORS headers last, so that the page may read it. The responder itself hands the
    // completion to the main thread, from whichever thread produced the answer, in the order they were produced.
    auto complete = [responder = std::move(responder)](SchemeResponse response) {
        addAccessControlHeaders(response);
        responder(std::move(response));
    };

    if (request.method == "OPTIONS") {
        SchemeResponse preflight;
        preflight.headers.push_back({ "Access-Control-Allow-Headers", "*" });
        complete(std::move(preflight));
        return;
    }
    if (request.method != "POST") {
        complete(plainTextResponse(405, "only POST and OPTIONS are allowed"));
        return;
    }
    // The key is checked while parsing, before the body is read; dispatch checks it again, as for every request.
    auto parsed = parseSchemeRequest(request, [this](std::string_view key) { return m_dispatcher.admitsInvokeKey(key); });
    // No answer of any kind: the responder goes unanswered, which fails the request before its body is read.
    if (std::holds_alternative<DroppedRequest>(parsed))
        return;
    if (auto* error = std::get_if<ProtocolError>(&parsed)) {
        complete(plainTextResponse(500, error->message));
        return;
    }
    m_dispatcher.dispatch(std::get<InvokeRequest>(std::move(parsed)), context,
        [complete](const std::string&, const InvokeResponse& answer, std::uint32_t, std::uint32_t) { complete(schemeResponseFor(answer)); });
}

void IpcHandler::handleMessage(const InvokeContext& context, std::string_view message, std::string pageUrl, ScriptSink sink) const
{
    auto parsed = parseIpcMessage(message, std::move(pageUrl));
    if (auto* error = std::get_if<ProtocolError>(&parsed)) {
        sink("console.error(" + toJsonText("JSON error: " + error->message) + ")");
        return;
    }
    auto request = std::get<InvokeRequest>(std::move(parsed));
    bool mayUseChannel = request.command != config::kChannelFetchCommand && !request.customProtocolIpcBlocked;
    m_dispatcher.dispatch(std::move(request), context,
        [sink = std::move(sink), cache = m_cache, mayUseChannel](const std::string&, InvokeResponse answer, std::uint32_t callback, std::uint32_t error) {
            answerWithScripts(std::move(answer), callback, error, mayUseChannel, cache, sink);
        });
}

} // namespace bridge
