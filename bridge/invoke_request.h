#pragma once
// Reading invoke requests from the two transports: the "ipc" custom scheme and posted script messages.

#include <string_view>
#include <variant>

#include "bridge/invoke.h"
#include "bridge/scheme.h"

namespace bridge {

/// A POST to the "ipc" scheme. Checks run in a fixed order and the first failure is the answer.
std::variant<InvokeRequest, ProtocolError> parseSchemeRequest(const SchemeRequest&);

/// A message posted through window.ipc.postMessage by the page at `pageUrl`. The error text is the one the
/// page's console shows after "JSON error: "; it ends with the position in the message.
std::variant<InvokeRequest, ProtocolError> parseIpcMessage(std::string_view message, std::string pageUrl);

/// The command name of an "ipc" scheme URI: its path without the leading "/", percent-decoded.
std::string commandFromUri(std::string_view uri);

} // namespace bridge
