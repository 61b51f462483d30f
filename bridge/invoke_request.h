#pragma once
// Reading invoke requests from the two transports: the "ipc" custom scheme and posted script messages.

#include <functional>
#include <string_view>
#include <variant>

#include "bridge/invoke.h"
#include "bridge/scheme.h"

namespace bridge {

/// Whether a received invoke key is the program's; the check itself reports a wrong one.
using InvokeKeyCheck = std::function<bool(std::string_view key)>;

/// A request dropped for its invoke key: it gets no answer of any kind.
struct DroppedRequest { };

/// A POST to the "ipc" scheme. The header checks run in a fixed order and the first failure is the answer. Then the
/// invoke key is checked, and only a request that carries the right one has its body read and parsed: no page
/// without the key can make the engine read a body.
std::variant<InvokeRequest, ProtocolError, DroppedRequest> parseSchemeRequest(const SchemeRequest&, const InvokeKeyCheck&);

/// A message posted through window.ipc.postMessage by the page at `pageUrl`. The error text is the one the
/// page's console shows after "JSON error: "; it ends with the position in the message.
std::variant<InvokeRequest, ProtocolError> parseIpcMessage(std::string_view message, std::string pageUrl);

/// The command name of an "ipc" scheme URI: its path without the leading "/", percent-decoded.
std::string commandFromUri(std::string_view uri);

} // namespace bridge
