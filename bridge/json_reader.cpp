/*
 * Parses JSON text through the library's event interface and reports failures as values with a
 * position. readJson owns the byte counter, which CountingIterator advances and Builder reads when
 * it has to place a refusal of its own. Builder receives the events in text order, hangs the
 * values into a tree through a stack of open containers, and runs the hooks on the way. A false
 * return from an event ends the parse, and the stored error text becomes the JsonError.
 */
#include "bridge/json_reader.h"

#include <iterator>

namespace bridge {

namespace {

using json = nlohmann::json;

// Hands the text to the library one byte at a time and remembers how far it has read, so that the
// handler below can tell where it is when it refuses something the library itself accepts.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, const char* begin, std::size_t* consumed)
        : m_at(at)
        , m_begin(begin)
        , m_consumed(consumed)
    {
    }
    reference operator*() const { return *m_at; }
    CountingIterator& operator++()
    {
        // The library copies and moves iterators, so the count lives outside them and whichever
        // copy advances updates it.
        ++m_at;
        *m_consumed = static_cast<std::size_t>(m_at - m_begin);
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return m_at == other.m_at; }

private:
    const char* m_at = nullptr;
    const char* m_begin = nullptr;
    std::size_t* m_consumed = nullptr;
};

// Builds the value without recursion, within the nesting limit, and runs the hooks.
class Builder {
public:
    Builder(std::string_view text, const JsonHooks& hooks, std::size_t nestingLimit, const std::size_t& consumed)
        : m_text(text)
        , m_hooks(hooks)
        , m_nestingLimit(nestingLimit)
        , m_consumed(consumed)
    {
    }

    bool null() { return scalar(json()); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return number(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return number(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return number(json(value)); }
    bool string(json::string_t& value) { return scalar(json(std::move(value))); }
    bool binary(json::binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(json::object(), true); }
    bool start_array(std::size_t) { return open(json::array(), false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& key)
    {
        // A key comes only inside an object, so a frame is open. The object's path has one element
        // fewer than there are frames: with depth 1, keys of the root object reach the hook with
        // an empty path, and keys of objects below it do not.
        Frame& frame = m_frames.back();
        frame.key = std::move(key);
        if (m_hooks.onKey && m_frames.size() <= m_hooks.depth) {
            if (auto error = m_hooks.onKey(pathTo(m_frames.size() - 1), frame.key))
                return fail(*error);
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& exception)
    {
        // The library's text reads "[json.exception.parse_error.101] parse error at line 1, column 3: <problem>";
        // keep the problem and state the position in our own form.
        std::string_view what = exception.what();
        if (auto bracket = what.find("] "); what.starts_with("[") && bracket != std::string_view::npos)
            what.remove_prefix(bracket + 2);
        // Other errors lose only the bracketed part: a number too large for a double, such as
        // 1e999, is reported as out of range, without this prefix.
        if (what.starts_with("parse error")) {
            if (auto colon = what.find(": "); colon != std::string_view::npos)
                what.remove_prefix(colon + 2);
        }
        m_error = std::string(what) + jsonPositionSuffix(m_text, position);
        return false;
    }

    std::optional<std::string>& error() { return m_error; }
    json& root() { return m_root; }

private:
    struct Frame {
        // Points into the tree under m_root. It stays valid while the frame is open, because the
        // parent gets no further element until this container closes.
        json* value;
        bool isObject;
        std::string key;       // object: the member being read
        std::size_t index = 0; // array: the element being read
    };

    bool fail(const std::string& problem)
    {
        // The library reads one byte past a number to see where it ends; that byte is not part of the value.
        std::size_t position = m_consumed;
        // In "[12,3]" a refusal of 12 comes with 4 bytes consumed; the last one is the comma, so
        // the position steps back to 3, the digit 2. When the number ends the text there is no
        // extra byte, the last one is a digit, and nothing is taken off.
        if (m_afterNumber && position > 0 && position <= m_text.size()
            && std::string_view("0123456789+-.eE").find(m_text[position - 1]) == std::string_view::npos)
            --position;
        m_error = problem + jsonPositionSuffix(m_text, position);
        return false;
    }

    bool number(json value)
    {
        m_afterNumber = true;
        bool ok = scalar(std::move(value));
        m_afterNumber = false;
        return ok;
    }

    json* place(json value)
    {
        if (m_frames.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Frame& frame = m_frames.back();
        // A repeated key overwrites the earlier value, though within their depth the hooks see
        // both.
        if (frame.isObject)
            return &((*frame.value)[frame.key] = std::move(value));
        frame.value->push_back(std::move(value));
        return &frame.value->back();
    }

    bool scalar(json value)
    {
        json* placed = place(std::move(value));
        return completed(*placed);
    }

    bool open(json container, bool isObject)
    {
        // Checked before the container is placed: with a limit of 2, "[[1]]" passes and the third
        // bracket of "[[[" is refused.
        if (m_frames.size() >= m_nestingLimit)
            return fail("recursion limit exceeded");
        json* placed = place(std::move(container));
        m_frames.push_back({ placed, isObject, {}, 0 });
        return true;
    }

    bool close()
    {
        json* value = m_frames.back().value;
        // Popped first, so that completed() finds the parent as the innermost frame; the pointer
        // refers to the tree, not to the frame.
        m_frames.pop_back();
        return completed(*value);
    }

    bool completed(const json& value)
    {
        if (m_hooks.onValue && m_frames.size() <= m_hooks.depth) {
            if (auto error = m_hooks.onValue(pathTo(m_frames.size()), value))
                return fail(*error);
        }
        // The index moves on only after the hook has run, so the first element is reported as "0".
        if (!m_frames.empty() && !m_frames.back().isObject)
            ++m_frames.back().index;
        return true;
    }

    JsonPath pathTo(std::size_t frames) const
    {
        JsonPath path;
        path.reserve(frames);
        // For the 6 in {"a":[5,6]} the path is "a", "1".
        for (std::size_t i = 0; i < frames; ++i)
            path.push_back(m_frames[i].isObject ? m_frames[i].key : std::to_string(m_frames[i].index));
        return path;
    }

    std::string_view m_text;
    const JsonHooks& m_hooks;
    std::size_t m_nestingLimit;
    const std::size_t& m_consumed;
    std::vector<Frame> m_frames;
    json m_root;
    std::optional<std::string> m_error;
    bool m_afterNumber = false;
};

} // namespace

std::string jsonPositionSuffix(std::string_view text, std::size_t position)
{
    std::size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    std::size_t column = position > lineStart ? position - lineStart : 0;
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::variant<nlohmann::json, JsonError> readJson(std::string_view text, const JsonHooks& hooks, std::size_t nestingLimit)
{
    std::size_t consumed = 0;
    Builder builder(text, hooks, nestingLimit, consumed);
    CountingIterator first(text.data(), text.data(), &consumed);
    CountingIterator last(text.data() + text.size(), text.data(), &consumed);
    // The two flags refuse text after the value and refuse comments.
    bool parsed = json::sax_parse(first, last, &builder, json::input_format_t::json, true, false);
    if (!parsed || builder.error())
        return JsonError { builder.error().value_or("invalid JSON" + jsonPositionSuffix(text, consumed)) };
    return std::move(builder.root());
}

} // namespace bridge
