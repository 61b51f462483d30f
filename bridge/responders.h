#pragma once
// Turning an invoke answer into what each transport sends back.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "bridge/channel.h"
#include "bridge/invoke.h"
#include "bridge/scheme.h"

namespace bridge {

/// Status 200, "Quarn-Response" ok or error, and the answer as JSON or raw bytes.
SchemeResponse schemeResponseFor(const InvokeResponse&);

/// The headers that let the page read every answer of the "ipc" scheme; added last.
void addAccessControlHeaders(SchemeResponse&);

/// Above this many bytes an object or array is passed through JSON.parse of a string literal, which engines
/// parse much faster than the same value as a script literal.
inline constexpr std::size_t kJsonParseThreshold = 10240;
/// A JSON.parse form this long or longer would exceed the engines' string length limit; the JSON text is used then.
inline constexpr std::size_t kJsonParseFormLimit = (std::size_t(1) << 30) - 2;

/// The argument of runCallback for a JSON text: the text itself, or JSON.parse('…') for large objects and arrays.
std::string callbackArgument(std::string_view jsonText, std::size_t formLimit = kJsonParseFormLimit);

/// The callback script of an answer: runCallback with the JSON text as its argument (see callbackArgument).
std::string callbackScript(std::uint32_t id, std::string_view jsonText);

/// The message transport's answer: scripts for the page, through a callback channel where one may be used.
/// `mayUseChannel` is false for the channel fetch command itself and when the page has given up on the custom scheme.
void answerWithScripts(InvokeResponse, std::uint32_t callback, std::uint32_t error, bool mayUseChannel,
    const std::shared_ptr<ChannelDataCache>&, const ScriptSink&);

} // namespace bridge
