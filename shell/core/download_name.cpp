#include "shell/core/download_name.h"

#include "base/path.h"

namespace shell {

namespace {

constexpr std::size_t kMaxNameBytes = 200; // leaves room for " (n)" and the engine's temporary suffix within NAME_MAX

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool isTrimmed(char c) { return c == ' ' || c == '.'; }

// Cuts at a UTF-8 character boundary so that a long name stays valid text.
std::string truncateUtf8(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace

std::string downloadDirectory(std::optional<std::string_view> userDownloadDir, std::optional<std::string_view> home,
    std::string_view currentDir, const std::function<bool(const std::string&)>& isUsable)
{
    for (const auto& candidate : { userDownloadDir, home }) {
        if (candidate && !candidate->empty() && isUsable(std::string(*candidate)))
            return std::string(*candidate);
    }
    return std::string(currentDir);
}

std::string cleanSuggestedName(std::string_view suggested)
{
    // Only the last component counts: "../../evil.sh" and "/etc/x" become "evil.sh" and "x".
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    std::string name;
    for (char c : suggested) {
        if (!isControl(static_cast<unsigned char>(c)))
            name += c;
    }
    // No hidden files, no "." or "..", and no surrounding spaces.
    std::size_t begin = 0;
    while (begin < name.size() && isTrimmed(name[begin]))
        ++begin;
    std::size_t end = name.size();
    while (end > begin && (name[end - 1] == ' '))
        --end;
    name = name.substr(begin, end - begin);
    if (name.size() > kMaxNameBytes) {
        // Keep the extension, which decides how the file opens.
        auto dot = name.find('.');
        std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
        if (extension.size() > kMaxNameBytes / 2)
            extension.clear();
        std::string stem = truncateUtf8(name.substr(0, dot), kMaxNameBytes - extension.size());
        name = stem + extension;
    }
    return name.empty() ? "download" : name;
}

NameParts splitDownloadName(std::string_view name, std::string_view url)
{
    NameParts parts;
    auto dot = name.find('.');
    parts.stem = std::string(name.substr(0, dot));
    if (dot != std::string_view::npos)
        parts.extension = std::string(name.substr(dot));
    // The engine names data: downloads after the media type's tail ("plain,..."); that says nothing to a user.
    if (url.starts_with("data:")) {
        auto slash = url.find('/');
        auto comma = slash == std::string_view::npos ? std::string_view::npos : url.find(',', slash + 1);
        if (comma != std::string_view::npos) {
            std::string prefix = std::string(url.substr(slash + 1, comma - slash - 1)) + ",";
            if (name.starts_with(prefix))
                parts.stem = "Unknown";
        }
    }
    return parts;
}

std::string candidateName(const NameParts& parts, unsigned n)
{
    if (n == 0)
        return parts.stem + parts.extension;
    return parts.stem + " (" + std::to_string(n) + ")" + parts.extension;
}

std::string chooseDownloadPath(std::string_view directory, std::string_view suggested, std::string_view url,
    const std::function<bool(const std::string&)>& isTaken)
{
    const NameParts parts = splitDownloadName(cleanSuggestedName(suggested), url);
    for (unsigned n = 0;; ++n) {
        std::string path = base::joinPath(directory, candidateName(parts, n));
        if (!isTaken(path))
            return path;
    }
}

} // namespace shell
