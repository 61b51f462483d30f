#include "shell/core/till_settings.h"

#include "base/path.h"
#include "config/app_url.h"
#include "shell/core/customer_address.h"
#include "shell/core/gref.h"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

using KeyFilePtr = std::unique_ptr<GKeyFile, GFree<g_key_file_unref>>;

// A reader takes the key's value from a key file that holds just that line, sets it and returns nullopt, or leaves
// the settings alone and says why.
using Reader = std::optional<std::string> (*)(GKeyFile*, const char* key, TillSettings&);

struct Key {
    std::string_view name;
    Reader read;
};

// For the problem lines: a value as it stood, kept readable and on one line whatever bytes the file held.
std::string quoted(const char* value)
{
    GCharPtr escaped(g_strescape(value ? value : "", nullptr));
    return "\"" + std::string(escaped.get()) + "\"";
}

std::string rawValue(GKeyFile* file, const char* key)
{
    GCharPtr value(g_key_file_get_value(file, kTillGroup, key, nullptr));
    return quoted(value.get());
}

template <auto Member> std::optional<std::string> readBoolean(GKeyFile* file, const char* key, TillSettings& settings)
{
    GError* raw = nullptr;
    const bool value = g_key_file_get_boolean(file, kTillGroup, key, &raw);
    if (GErrorPtr error(raw); error)
        return rawValue(file, key) + " is not true or false";
    settings.*Member = value;
    return std::nullopt;
}

template <auto Member, int Minimum, int Maximum>
std::optional<std::string> readInteger(GKeyFile* file, const char* key, TillSettings& settings)
{
    GError* raw = nullptr;
    const int value = g_key_file_get_integer(file, kTillGroup, key, &raw);
    if (GErrorPtr error(raw); error)
        return rawValue(file, key) + " is not a whole number";
    if (value < Minimum || value > Maximum)
        return std::to_string(value) + " is outside " + std::to_string(Minimum) + " to " + std::to_string(Maximum);
    settings.*Member = value;
    return std::nullopt;
}

// A name that stands as written: no escapes to undo beyond the key file's own, no control characters.
template <auto Member> std::optional<std::string> readName(GKeyFile* file, const char* key, TillSettings& settings)
{
    GCharPtr value(g_key_file_get_string(file, kTillGroup, key, nullptr));
    if (!value)
        return rawValue(file, key) + " is not text";
    std::string_view name = value.get();
    if (name.empty())
        return std::string("is empty");
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return quoted(value.get()) + " holds a control character";
    }
    settings.*Member = std::string(name);
    return std::nullopt;
}

// The customer display's path, taken only when it stays on the hosted app's origin.
std::optional<std::string> readCustomerDisplay(GKeyFile* file, const char* key, TillSettings& settings)
{
    GCharPtr value(g_key_file_get_string(file, kTillGroup, key, nullptr));
    if (!value)
        return rawValue(file, key) + " is not text";
    if (!*value.get())
        return std::string("is empty");
    auto url = customerDisplayUrl(value.get(), config::kAppUrl);
    if (const auto* refused = std::get_if<RefusedAddress>(&url))
        return quoted(value.get()) + " " + refused->reason;
    settings.customerDisplay = std::get<std::string>(std::move(url));
    return std::nullopt;
}

// Every key there is. A feature that takes its own settings adds its rows here.
constexpr Key kKeys[] = {
    { "fullscreen", readBoolean<&TillSettings::fullscreen> },
    { "monitor", readName<&TillSettings::monitor> },
    { "zoom", readInteger<&TillSettings::zoom, kMinimumZoom, kMaximumZoom> },
    { "zoom-keys", readBoolean<&TillSettings::zoomKeys> },
    { "touch", readBoolean<&TillSettings::touch> },
    { "hide-cursor", readBoolean<&TillSettings::hideCursor> },
    { "keep-screen-on", readBoolean<&TillSettings::keepScreenOn> },
    { "customer-display", readCustomerDisplay },
    { "customer-display-monitor", readName<&TillSettings::customerDisplayMonitor> },
};

const Key* findKey(std::string_view name)
{
    for (const Key& key : kKeys) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

KeyFilePtr loaded(const std::string& text)
{
    KeyFilePtr file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        return nullptr;
    return file;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && g_ascii_isspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && g_ascii_isspace(text.back()))
        text.remove_suffix(1);
    return text;
}

// What a line that is not a key = value pair names in its problem: the text before "=", or the whole line.
std::string lineName(std::string_view line)
{
    std::string_view name = trimmed(line.substr(0, line.find('=')));
    std::string text(name.empty() ? trimmed(line) : name);
    GCharPtr escaped(g_strescape(text.c_str(), nullptr));
    return escaped.get();
}

// The file's text, or the errno of what went wrong.
int readWholeFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char buffer[4096];
    int error = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, std::size_t(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

} // namespace

std::string describe(const SettingsProblem& problem)
{
    std::string text = "brenvo-desktop: " + problem.file;
    if (problem.line > 0)
        text += ":" + std::to_string(problem.line);
    if (!problem.key.empty())
        text += ": " + problem.key;
    return text + ": " + problem.reason;
}

// Line by line, each line read as a key file of its own, so that one damaged line costs that line only: the key
// file parser gives up on the whole text at the first line it cannot read, and says nowhere which line it was.
std::vector<SettingsProblem> readTillSettings(std::string_view text, std::string_view fileName, TillSettings& settings)
{
    std::vector<SettingsProblem> problems;
    auto problem = [&](int line, std::string key, std::string reason) {
        problems.push_back({ std::string(fileName), line, std::move(key), std::move(reason) });
    };
    // Editors on other systems start a file with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    enum class Group { None,
        Till,
        Other };
    Group group = Group::None;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string_view content = trimmed(line);
        if (content.empty() || content.starts_with('#'))
            continue;

        if (content.starts_with('[')) {
            KeyFilePtr file = loaded(std::string(content) + "\n");
            GCharPtr name(file ? g_key_file_get_start_group(file.get()) : nullptr);
            if (!name) {
                group = Group::Other;
                problem(number, lineName(content), "not a [group] line; the keys below it are ignored");
            } else if (std::strcmp(name.get(), kTillGroup) == 0) {
                group = Group::Till;
            } else {
                group = Group::Other;
                problem(number, "[" + lineName(name.get()) + "]", "unknown group; its keys are ignored");
            }
            continue;
        }
        if (group == Group::Other)
            continue;
        if (group == Group::None) {
            problem(number, lineName(content), "outside the [Till] group; ignored");
            continue;
        }

        KeyFilePtr file = loaded(std::string("[") + kTillGroup + "]\n" + std::string(content) + "\n");
        gsize count = 0;
        GStrvPtr keys(file ? g_key_file_get_keys(file.get(), kTillGroup, &count, nullptr) : nullptr);
        // A localised key ("zoom[pt]") is a line the parser takes but lists under no key.
        if (!keys || count != 1) {
            const bool isPair = file != nullptr;
            problem(number, lineName(content), isPair ? "unknown key; ignored" : "not a key = value line; ignored");
            continue;
        }
        const char* name = keys.get()[0];
        const Key* key = findKey(name);
        if (!key) {
            problem(number, lineName(name), "unknown key; ignored");
            continue;
        }
        if (std::optional<std::string> reason = key->read(file.get(), name, settings))
            problem(number, name, *reason + "; ignored");
    }
    return problems;
}

std::optional<std::string> userSettingsPath(std::string_view identifier, std::optional<std::string_view> xdgConfigHome,
    std::optional<std::string_view> home)
{
    std::string configHome;
    if (xdgConfigHome && xdgConfigHome->starts_with('/'))
        configHome = *xdgConfigHome;
    else if (home && !home->empty())
        configHome = base::joinPath(*home, ".config");
    else
        return std::nullopt;
    return base::joinPath(base::joinPath(configHome, identifier), kSettingsFileName);
}

std::vector<std::string> tillSettingsPaths(std::string_view identifier)
{
    std::vector<std::string> paths { std::string(kSystemSettingsPath) };
    const char* xdgConfigHome = g_getenv("XDG_CONFIG_HOME");
    const char* home = g_get_home_dir();
    auto present = [](const char* value) { return value ? std::optional<std::string_view>(value) : std::nullopt; };
    if (std::optional<std::string> user = userSettingsPath(identifier, present(xdgConfigHome), present(home)))
        paths.push_back(std::move(*user));
    return paths;
}

TillSettings loadTillSettings(const std::vector<std::string>& paths, std::vector<SettingsProblem>& problems)
{
    TillSettings settings;
    for (const std::string& path : paths) {
        std::string text;
        if (int error = readWholeFile(path, text)) {
            if (error != ENOENT)
                problems.push_back({ path, 0, {}, std::string("cannot be read (") + std::strerror(error) + "); ignored" });
            continue;
        }
        settings.hasFile = true;
        std::vector<SettingsProblem> found = readTillSettings(text, path, settings);
        problems.insert(problems.end(), found.begin(), found.end());
    }
    return settings;
}

} // namespace shell
