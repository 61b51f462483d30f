/*
 * Takes an invoke request from arrival to answer. Dispatcher::dispatch checks the key, wraps the
 * caller's answer in a one-shot resolver, asks the authorizer, then hands the request to the app
 * handler or to a plugin, inline or on the task runtime. A wrong key ends in a log line and
 * silence, while later refusals go back through the resolver. The order matters: nothing is
 * answered before the key has matched, and no handler runs before the authorizer has agreed.
 */
#include "bridge/dispatch.h"

#include <atomic>
#include <cstdio>
#include <memory>

namespace bridge {

namespace {

// Counts received bytes before escaping; one byte can take up to four characters in the line.
constexpr std::size_t kLoggedKeyBytes = 64;

// Plugins are told to answer once; this makes sure of it, whatever thread they answer from.
InvokeResolver onceResolver(InvokeAnswer answer, std::string command, std::uint32_t callback, std::uint32_t error)
{
    // Copies of the resolver share this flag, so an answer through one copy silences the others.
    // The atomic exchange lets exactly one of two racing threads through.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [answered, answer = std::move(answer), command = std::move(command), callback, error](InvokeResponse response) {
        if (answered->exchange(true))
            return;
        answer(command, std::move(response), callback, error);
    };
}

void writeToStandardError(std::string_view line)
{
    // The precision bounds the read, since a string_view need not end in a null byte.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace

bool invokeKeysMatch(std::string_view received, std::string_view expected)
{
    // Walk the received key whatever the expected one holds, and fold every difference, the length's included,
    // into one value: no early exit tells a page how much of its guess was right.
    volatile unsigned char difference = received.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < received.size(); ++i) {
        // The expected key repeats to cover a longer received one. For "abcabc" against "abc" the
        // bytes all agree, and only the length difference set above makes the result false.
        unsigned char want = expected.empty() ? 0 : static_cast<unsigned char>(expected[i % expected.size()]);
        difference = difference | static_cast<unsigned char>(static_cast<unsigned char>(received[i]) ^ want);
    }
    // An empty expected key matches nothing, not even an empty received key, so a dispatcher set
    // up without one drops every request.
    return difference == 0 && !expected.empty();
}

std::string wrongInvokeKeyLine(std::string_view received, std::string_view expected)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    std::size_t count = std::min(received.size(), kLoggedKeyBytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (!expected.empty() && received.substr(i).starts_with(expected)) {
            shown += "<invoke key>";
            // The loop's own ++i takes the last step: a 20-byte key found at 3 sets i to 22, and
            // reading resumes at 23.
            i += expected.size() - 1;
            continue;
        }
        auto c = static_cast<unsigned char>(received[i]);
        if (c == '\\' || c == '"') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            // Bytes outside printable ASCII become two hex digits: a newline, 0x0a, is shown as
            // \x0a.
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xf];
        }
    }
    std::string line = "invoke request dropped: wrong __QUARN_INVOKE_KEY__, received \"" + shown + "\"";
    if (received.size() > kLoggedKeyBytes)
        line += "... (" + std::to_string(received.size()) + " bytes)";
    return line;
}

Dispatcher::Dispatcher(DispatcherSetup setup)
    : m_setup(std::move(setup))
{
    // Filled in once here, so admitsInvokeKey can call the sink without testing it.
    if (!m_setup.log)
        m_setup.log = writeToStandardError;
}

bool Dispatcher::admitsInvokeKey(std::string_view received) const
{
    if (invokeKeysMatch(received, m_setup.invokeKey))
        return true;
    m_setup.log(wrongInvokeKeyLine(received, m_setup.invokeKey));
    return false;
}

void Dispatcher::dispatch(InvokeRequest request, const InvokeContext& context, InvokeAnswer answer) const
{
    // The invoke key first: a request without the right one gets no answer of any kind.
    if (!admitsInvokeKey(request.invokeKey))
        return;

    InvokeResolver resolve = onceResolver(std::move(answer), request.command, request.callback, request.error);

    // Then the permission check; the channel fetch and local app commands pass inside it.
    config::Origin origin = m_setup.classifyOrigin ? m_setup.classifyOrigin(request.url) : config::Origin { config::Origin::Kind::Remote, request.url };
    // Without an authorizer everything is refused, rather than let through.
    if (!m_setup.authorize) {
        resolve(InvokeResponse::fail("Command " + request.command + " not allowed by ACL"));
        return;
    }
    if (auto refusal = m_setup.authorize(request.command, context.windowLabel, context.webviewLabel, origin)) {
        resolve(InvokeResponse::fail(*refusal));
        return;
    }

    // Then routing.
    const config::CommandName target = config::splitCommandName(request.command);
    if (!target.isPlugin) {
        // A handler that returns false gets the "not found" answer sent for it; had it already
        // answered, the resolver would drop this second one.
        if (!m_setup.appHandler || !m_setup.appHandler(request, resolve))
            resolve(InvokeResponse::fail("Command " + request.command + " not found"));
        return;
    }
    Plugin* plugin = m_setup.plugins ? m_setup.plugins->find(target.plugin) : nullptr;
    if (!plugin) {
        resolve(InvokeResponse::fail("plugin " + std::string(target.plugin) + " not found"));
        return;
    }
    // Copied out before the request may be moved into the task below.
    std::string command(target.command);
    if (plugin->isAsynchronous(command) && m_setup.runtime) {
        // The task outlives this call, so it owns the request; the plugin is held by bare pointer
        // and must still exist when the task runs.
        auto shared = std::make_shared<InvokeRequest>(std::move(request));
        m_setup.runtime->post([plugin, command = std::move(command), shared, resolve]() mutable {
            if (!plugin->invoke(command, *shared, resolve))
                resolve(InvokeResponse::fail("Command " + command + " not found"));
        });
        return;
    }
    if (!plugin->invoke(command, request, resolve))
        resolve(InvokeResponse::fail("Command " + command + " not found"));
}

Authorizer authorizerFor(const config::PermissionAuthority& authority)
{
    return [&authority](std::string_view command, std::string_view windowLabel, std::string_view webviewLabel, const config::Origin& origin) {
        return config::authorize(authority, command, windowLabel, webviewLabel, origin);
    };
}

OriginClassifier originClassifierFor(const config::AppConfig& appConfig)
{
    // Holds the configuration by reference, so it must outlive the returned classifier.
    return [&appConfig](std::string_view url) { return config::classify_origin(url, appConfig, config::kRegisteredSchemes); };
}

} // namespace bridge
