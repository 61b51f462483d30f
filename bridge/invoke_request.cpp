/*
 * Turns what a page sent into an InvokeRequest, or into an error text for the page.
 * parseSchemeRequest reads a custom-scheme request from its URI, headers and body, and reads the
 * body only once the key is admitted. parseIpcMessage reads a single JSON text that holds
 * everything; MessageChecker validates it during parsing, and the picking out afterwards relies on
 * those checks. The order of the checks decides which error is reported when a request has
 * several.
 */
#include "bridge/invoke_request.h"

#include "bridge/json_reader.h"
#include "bridge/media_type.h"
#include "bridge/protocol.h"

#include "base/http.h"
#include "base/url.h"

#include <array>

namespace bridge {

namespace {

using json = nlohmann::json;

// A required header read as text and, for the identifiers, as a number, with the error text of each failure.
struct HeaderRule {
    std::string_view name;
    std::string_view missing;
    std::string_view notText;
    std::string_view notNumber;
};

// The last text is empty because this header and Origin are read through textHeader only, which
// never uses it.
constexpr HeaderRule kKeyRule { kInvokeKeyHeader, "missing Quarn-Invoke-Key header", "Quarn invoke key header value must be a string", {} };
constexpr HeaderRule kOriginRule { "Origin", "missing Origin header", "Origin header value must be a string", {} };
constexpr HeaderRule kCallbackRule { kCallbackHeader, "missing Quarn-Callback header", "Quarn callback header value must be a string",
    "Quarn callback header value must be a numeric string" };
constexpr HeaderRule kErrorRule { kErrorHeader, "missing Quarn-Error header", "Quarn error header value must be a string",
    "Quarn error header value must be a numeric string" };

// Absence is reported before bad content. Visible ASCII is required because the value goes on as
// plain text, or to the number parser.
std::variant<std::string, ProtocolError> textHeader(const SchemeRequest& request, const HeaderRule& rule)
{
    const std::string* value = findHeader(request.headers, rule.name);
    if (!value)
        return ProtocolError { std::string(rule.missing) };
    if (!base::isVisibleAscii(*value))
        return ProtocolError { std::string(rule.notText) };
    return *value;
}

// Builds on textHeader, so a missing or non-text header gives that error first and notNumber
// covers only readable text that is not a number in range.
std::variant<std::uint32_t, ProtocolError> numberHeader(const SchemeRequest& request, const HeaderRule& rule)
{
    auto text = textHeader(request, rule);
    if (auto* error = std::get_if<ProtocolError>(&text))
        return *error;
    auto number = parseDecimalU32(std::get<std::string>(text));
    if (!number)
        return ProtocolError { std::string(rule.notNumber) };
    return *number;
}

// The words a reader of typed fields uses for what it found instead.
std::string describe(const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case json::value_t::string:
        // The replace handler substitutes invalid UTF-8; the default handler would throw while an
        // error text is being built.
        return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

std::string invalidType(const json& value, std::string_view expected)
{
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// The largest value accepted is 4294967295. 4294967296 gives "invalid value: integer `4294967296`,
// expected u32", whereas "7" in quotes is an invalid type.
std::optional<std::string> checkU32(const json& value)
{
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > 0xFFFFFFFFu)
            return "invalid value: " + describe(value) + ", expected u32";
        return std::nullopt;
    }
    // is_number_integer() is true for unsigned values too, so the unsigned test has to come first.
    // What arrives here is the signed kind, such as -1.
    if (value.is_number_integer())
        return "invalid value: " + describe(value) + ", expected u32";
    return invalidType(value, "u32");
}

// The fields of a posted message, in the order of its array form.
enum class Field { Cmd,
    Callback,
    Error,
    Payload,
    Options,
    InvokeKey };
// The order must match Field: the enum value serves as index into this array and as position in
// the array form of a message.
constexpr std::array<std::string_view, 6> kFieldNames { "cmd", "callback", "error", "payload", "options", "__QUARN_INVOKE_KEY__" };
constexpr std::string_view kMessageName = "struct Message";

std::optional<Field> fieldNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (kFieldNames[i] == name)
            return static_cast<Field>(i);
    }
    return std::nullopt;
}

std::optional<std::string> checkField(Field field, const json& value)
{
    switch (field) {
    case Field::Cmd:
    case Field::InvokeKey:
        return value.is_string() ? std::nullopt : std::optional(invalidType(value, "a string"));
    case Field::Callback:
    case Field::Error:
        return checkU32(value);
    // The payload may be any JSON value, null included.
    case Field::Payload:
        return std::nullopt;
    case Field::Options:
        // Only the outer shape is judged here; the members go through checkOptionsMember.
        return value.is_null() || value.is_object() || value.is_array() ? std::nullopt : std::optional(invalidType(value, "struct Options"));
    }
    return std::nullopt;
}

// Passing this check is what lets parseIpcMessage read each header value as a string without
// testing again.
std::optional<std::string> checkHeaders(const json& value)
{
    if (!value.is_object())
        return invalidType(value, "a map");
    for (const auto& [name, text] : value.items()) {
        if (!text.is_string())
            return invalidType(text, "a string");
        const auto& headerValue = text.get_ref<const std::string&>();
        // The name must be an HTTP token and the value a legal header value, so a name with a
        // space in it is refused.
        if (!base::isHttpToken(name) || !base::isHeaderValue(headerValue))
            return "invalid header `" + name + "` `" + headerValue + "`";
    }
    return std::nullopt;
}

std::optional<std::string> checkOptionsMember(std::string_view name, const json& value)
{
    if (name == "headers")
        return checkHeaders(value);
    if (name == "customProtocolIpcBlocked" && !value.is_boolean())
        return invalidType(value, "a boolean");
    // Unknown option names are ignored, whatever their value.
    return std::nullopt;
}

// Reads the message as it streams by, so that the first problem in the text is the one reported.
class MessageChecker {
public:
    explicit MessageChecker(bool isArray)
        : m_isArray(isArray)
    {
    }

    // The path names the object that holds the key: empty for the message itself, one element for
    // its options. Keys elsewhere, such as inside the payload, may repeat freely.
    std::optional<std::string> onKey(const JsonPath& path, const std::string& key)
    {
        auto& seen = path.empty() ? m_seenFields : m_seenOptions;
        if (!path.empty() && !isOptionsPath(path))
            return std::nullopt;
        // Noted at the first key, before the members' values arrive, because onValue depends on it
        // to tell an object from an array.
        if (!path.empty())
            m_optionsIsObject = true;
        bool known = path.empty() ? fieldNamed(key).has_value() : (key == "headers" || key == "customProtocolIpcBlocked");
        if (!known)
            return std::nullopt;
        // Only known names are tracked, so a repeated unknown field passes while a second "cmd" is
        // an error.
        for (const auto& name : seen) {
            if (name == key)
                return "duplicate field `" + key + "`";
        }
        seen.push_back(key);
        return std::nullopt;
    }

    // Sorts values by path length: none for the whole message, one element for a field, two for a
    // member of the options. Other values pass unchecked.
    std::optional<std::string> onValue(const JsonPath& path, const json& value)
    {
        if (path.empty())
            return checkRoot(value);
        if (path.size() == 1) {
            auto field = m_isArray ? arrayField(path[0]) : fieldNamed(path[0]);
            // An extra array element is an error, but an unknown object field is skipped. A
            // seventh element has index 6 and is reported as "invalid length 7".
            if (!field)
                return m_isArray ? std::optional<std::string>("invalid length " + std::to_string(std::stoul(path[0]) + 1)
                           + ", expected fewer elements in array")
                                 : std::nullopt;
            return checkField(*field, value);
        }
        if (path.size() == 2 && isOptionsPath({ path[0] })) {
            // The path alone cannot settle this: "0" may be the first array element or a member
            // really named "0". The flag set by onKey decides.
            if (!m_optionsIsObject) // the array form of the options: headers, customProtocolIpcBlocked
                return path[1] == "0" ? checkOptionsMember("headers", value)
                    : path[1] == "1"  ? checkOptionsMember("customProtocolIpcBlocked", value)
                                      : std::nullopt;
            return checkOptionsMember(path[1], value);
        }
        return std::nullopt;
    }

private:
    // In the array form the options are found by position, and 4 is the index of Field::Options.
    bool isOptionsPath(const JsonPath& path) const { return path.size() == 1 && path[0] == (m_isArray ? "4" : "options"); }

    static std::optional<Field> arrayField(const std::string& index)
    {
        std::size_t at = std::stoul(index);
        return at < kFieldNames.size() ? std::optional(static_cast<Field>(at)) : std::nullopt;
    }

    // Needs the complete value, as it looks for what is absent; wrong types and duplicates are
    // caught earlier, by the checks on the members.
    std::optional<std::string> checkRoot(const json& value) const
    {
        if (value.is_array()) {
            // The options are optional in the object form only; the array form must give every position.
            if (value.size() < kFieldNames.size())
                return "invalid length " + std::to_string(value.size()) + ", expected " + std::string(kMessageName) + " with 6 elements";
            return std::nullopt;
        }
        if (!value.is_object())
            return invalidType(value, kMessageName);
        // Reports the first absent field in declared order: a message with only "cmd" gives
        // "missing field `callback`".
        for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
            if (static_cast<Field>(i) != Field::Options && !value.contains(kFieldNames[i]))
                return "missing field `" + std::string(kFieldNames[i]) + "`";
        }
        return std::nullopt;
    }

    bool m_isArray;
    bool m_optionsIsObject = false;
    std::vector<std::string> m_seenFields;
    std::vector<std::string> m_seenOptions;
};

} // namespace

std::string commandFromUri(std::string_view uri)
{
    std::string_view rest = uri;
    if (auto scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest.remove_prefix(scheme + 3);
        auto pathStart = rest.find_first_of("/?#");
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    } else if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        rest.remove_prefix(colon + 1);
    }
    // Cut before decoding, so an escaped %3F or %23 stays part of the command instead of ending
    // it.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (!rest.empty())
        rest.remove_prefix(1); // the "/"
    return base::percentDecode(rest);
}

std::variant<InvokeRequest, ProtocolError, DroppedRequest> parseSchemeRequest(const SchemeRequest& scheme, const InvokeKeyCheck& admitsKey)
{
    InvokeRequest request;
    request.command = commandFromUri(scheme.uri);

    // Used when the header is absent or not visible ASCII; the body is then kept as raw bytes.
    MediaType media { "application", "octet-stream", {} };
    if (const std::string* header = findHeader(scheme.headers, "Content-Type"); header && base::isVisibleAscii(*header)) {
        auto parsed = parseMediaType(*header);
        if (!parsed)
            return ProtocolError { "unknown content type" };
        media = std::move(*parsed);
    }

    auto key = textHeader(scheme, kKeyRule);
    if (auto* error = std::get_if<ProtocolError>(&key))
        return *error;
    request.invokeKey = std::get<std::string>(std::move(key));

    auto origin = textHeader(scheme, kOriginRule);
    if (auto* error = std::get_if<ProtocolError>(&origin))
        return *error;
    // The parse only tests validity; the request keeps the origin text as it was sent.
    if (!base::parseUrl(std::get<std::string>(origin)))
        return ProtocolError { "Origin header is not a valid URL" };
    request.url = std::get<std::string>(std::move(origin));

    auto callback = numberHeader(scheme, kCallbackRule);
    if (auto* error = std::get_if<ProtocolError>(&callback))
        return *error;
    request.callback = std::get<std::uint32_t>(callback);

    auto errorId = numberHeader(scheme, kErrorRule);
    if (auto* error = std::get_if<ProtocolError>(&errorId))
        return *error;
    request.error = std::get<std::uint32_t>(errorId);

    // Parameters such as a charset are accepted: the page's encoder sends none, and UTF-8 is the only JSON encoding.
    const std::string essence = media.essence();
    // Tested after the identifiers, so a bad callback header is reported ahead of an unsupported
    // type. A header that cannot be parsed at all has already been reported above.
    if (essence != "application/octet-stream" && essence != "application/json")
        return ProtocolError { "content type " + media.toString() + " is not implemented" };

    // Everything above needs only the headers. The body waits for the key (see BodyReader).
    if (!admitsKey(request.invokeKey))
        return DroppedRequest {};
    std::vector<std::uint8_t> body = scheme.readBody ? scheme.readBody() : std::vector<std::uint8_t>();
    if (essence == "application/octet-stream") {
        request.body = RawBytes(std::move(body));
    } else if (body.empty()) {
        // An empty JSON body counts as {}, where readJson would be given no text to parse.
        request.body = json::object();
    } else {
        std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
        auto value = readJson(text);
        if (auto* error = std::get_if<JsonError>(&value))
            return ProtocolError { error->message };
        request.body = std::get<json>(std::move(value));
    }

    request.headers = scheme.headers;
    return request;
}

// The key is only extracted here, not compared; that is left to whoever dispatches the request.
std::variant<InvokeRequest, ProtocolError> parseIpcMessage(std::string_view message, std::string pageUrl)
{
    auto first = message.find_first_not_of(" \t\r\n");
    // The first non-blank character picks the form before parsing starts, because the checker must
    // know at the first element whether paths hold positions or names. Blank text counts as the
    // object form and is left to the reader.
    MessageChecker checker(first != std::string_view::npos && message[first] == '[');
    JsonHooks hooks;
    // Matches the longest path the checker looks at, a member of the options.
    hooks.depth = 2;
    hooks.onKey = [&checker](const JsonPath& path, const std::string& key) { return checker.onKey(path, key); };
    hooks.onValue = [&checker](const JsonPath& path, const json& value) { return checker.onValue(path, value); };
    // The message wraps the payload in one object: the payload itself may nest as deep as a custom-scheme body.
    auto parsed = readJson(message, hooks, kJsonNestingLimit + 1);
    if (auto* error = std::get_if<JsonError>(&parsed))
        return ProtocolError { error->message };
    const json& value = std::get<json>(parsed);

    // The checker has seen every field with its type; what remains is picking them out.
    auto field = [&value](Field which) -> const json* {
        auto index = static_cast<std::size_t>(which);
        if (value.is_array())
            return index < value.size() ? &value[index] : nullptr;
        auto found = value.find(kFieldNames[index]);
        return found == value.end() ? nullptr : &*found;
    };
    InvokeRequest request;
    request.command = field(Field::Cmd)->get<std::string>();
    // The narrowing loses nothing, since checkU32 has refused values above 4294967295.
    request.callback = static_cast<std::uint32_t>(field(Field::Callback)->get<std::uint64_t>());
    request.error = static_cast<std::uint32_t>(field(Field::Error)->get<std::uint64_t>());
    request.body = *field(Field::Payload);
    request.invokeKey = field(Field::InvokeKey)->get<std::string>();
    request.url = std::move(pageUrl);
    // Options that are absent or null leave the request with no headers and the blocked flag
    // false.
    if (const json* options = field(Field::Options); options && !options->is_null()) {
        const json* headers = nullptr;
        const json* blocked = nullptr;
        // The array form may be short: [] gives neither member, and one element gives the headers
        // alone.
        if (options->is_array()) {
            headers = !options->empty() ? &(*options)[0] : nullptr;
            blocked = options->size() > 1 ? &(*options)[1] : nullptr;
        } else {
            auto h = options->find("headers");
            headers = h == options->end() ? nullptr : &*h;
            auto b = options->find("customProtocolIpcBlocked");
            blocked = b == options->end() ? nullptr : &*b;
        }
        if (headers) {
            for (const auto& [name, text] : headers->items())
                request.headers.push_back({ name, text.get<std::string>() });
        }
        // A missing flag counts as false; a present one is known to be a boolean from
        // checkOptionsMember.
        request.customProtocolIpcBlocked = blocked && blocked->get<bool>();
    }
    return request;
}

} // namespace bridge
