/*
 * Finds the command in a desktop entry and turns it into an argument vector in three steps.
 * readExecLine extracts the text, splitExecLine cuts it into words and marks the field codes, and
 * expandExec replaces those codes with the launcher's arguments. The mark has to be made while
 * splitting, because the quotes are gone afterwards.
 */
#include "packaging/launcher/desktop_entry.h"

namespace launcher {

namespace {

constexpr std::string_view kExecKey = "Exec=";

// EndOfFile can come with text in the line, when the last line has no newline, so a caller must
// look at the line before it stops.
enum class LineEnd { Newline,
    EndOfFile };

// Reads up to the next '\n' and keeps at most `limit` characters of it; `isCut` tells whether anything was left out.
LineEnd readBoundedLine(std::istream& in, std::string& line, std::size_t limit, bool& isCut)
{
    line.clear();
    isCut = false;
    // Reading from the buffer takes one character at a time, so an overlong line is consumed
    // without being stored. It bypasses the stream's own state, hence the eofbit set by hand
    // below.
    std::streambuf* buffer = in.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return LineEnd::EndOfFile;
        }
        if (c == '\n')
            return LineEnd::Newline;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            isCut = true;
    }
}

} // namespace

ExecLine readExecLine(std::istream& entry)
{
    // The longest line worth keeping: the key, the longest command, and its carriage return.
    const std::size_t limit = kExecKey.size() + kMaxExecLength + 1;
    std::string line;
    for (;;) {
        bool isCut = false;
        const LineEnd end = readBoundedLine(entry, line, limit, isCut);
        if (line.starts_with(kExecKey)) {
            std::string command = line.substr(kExecKey.size());
            const std::size_t cr = command.find('\r');
            // A carriage return among the kept characters ends the command, so whatever was cut
            // after it does not matter. Without one, a cut line means the command itself is too
            // long.
            if (cr != std::string::npos)
                command.resize(cr);
            else if (isCut || command.size() > kMaxExecLength)
                return ExecTooLong {};
            if (command.size() > kMaxExecLength)
                return ExecTooLong {};
            return command;
        }
        if (end == LineEnd::EndOfFile)
            return ExecNotFound {};
    }
}

std::vector<ExecWord> splitExecLine(std::string_view command)
{
    std::vector<ExecWord> words;
    ExecWord word;
    bool hasWord = false;
    bool isQuoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '"') {
            // Only a quote that opens a word counts: `"%f"` is a field code, `a"%f"` is the plain
            // word `a%f`.
            if (!hasWord && i + 1 < command.size() && command[i + 1] == '%')
                word.isFieldCode = true;
            isQuoted = !isQuoted;
            hasWord = true;
        } else if (c == ' ' && !isQuoted) {
            // hasWord, not the text, decides whether a word exists: a run of spaces yields
            // nothing, while `""` yields an empty word.
            if (hasWord)
                words.push_back(std::move(word));
            word = {};
            hasWord = false;
        } else {
            if (!hasWord && c == '%')
                word.isFieldCode = true;
            word.text.push_back(c);
            hasWord = true;
        }
    }
    // The last word has no space after it. An unclosed quote also ends here, with the rest of the
    // command as one word.
    if (hasWord)
        words.push_back(std::move(word));
    return words;
}

Expansion expandExec(std::span<const ExecWord> words, std::span<const std::string> arguments)
{
    Expansion expansion;
    // Shared by all field codes, so no argument is used twice: `app %f %U` with a, b, c gives app,
    // a, b, c.
    std::size_t next = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const ExecWord& word = words[i];
        // The first word is the program, whatever it looks like.
        if (i == 0 || !word.isFieldCode) {
            expansion.argv.push_back(word.text);
            continue;
        }
        // A lone `%` gives '\0' and is reported as invalid.
        const char code = word.text.size() > 1 ? word.text[1] : '\0';
        switch (code) {
        case 'f':
        case 'u':
            // With no argument left the code vanishes; it does not become an empty argument.
            if (next < arguments.size())
                expansion.argv.push_back(arguments[next++]);
            break;
        case 'F':
        case 'U':
            while (next < arguments.size())
                expansion.argv.push_back(arguments[next++]);
            break;
        case 'c':
        case 'i':
        case 'k':
            expansion.warnings.push_back(std::string("WARNING: Desktop file field code %") + code + " is not currently supported");
            break;
        default:
            expansion.warnings.push_back(code ? std::string("WARNING: Invalid desktop file field code %") + code
                                              : std::string("WARNING: Invalid desktop file field code %"));
            break;
        }
    }
    while (next < arguments.size())
        expansion.argv.push_back(arguments[next++]);
    return expansion;
}

bool isDesktopEntryName(std::string_view fileName)
{
    // "app.desktop" and ".desktop" match; "desktop" and "app.desktop.bak" do not.
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string_view::npos && fileName.substr(dot + 1) == "desktop";
}

} // namespace launcher
