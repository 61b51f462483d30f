#include "shell/core/log.h"

#include "base/path.h"
#include "base/url.h"
#include "shell/core/gref.h"
#include "shell/core/log_file.h"

#include <glib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace shell {

namespace {

// Set once at start-up, read from any thread afterwards.
std::atomic<LogFile*> s_file { nullptr };

std::optional<std::string_view> environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// Local time, as support compares it with what the shop says; with the offset, so that it can be read anywhere.
std::string timestamp()
{
    std::unique_ptr<GDateTime, GFree<g_date_time_unref>> now(g_date_time_new_now_local());
    GCharPtr text(g_date_time_format(now.get(), "%Y-%m-%d %H:%M:%S"));
    GCharPtr zone(g_date_time_format(now.get(), "%z"));
    char fraction[8];
    g_snprintf(fraction, sizeof fraction, ".%03d", g_date_time_get_microsecond(now.get()) / 1000);
    return std::string(text.get()) + fraction + " " + zone.get();
}

const char* journalPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::Info:
        return "6";
    case LogLevel::Warning:
        return "4";
    case LogLevel::Error:
        return "3";
    }
    return "6";
}

GLogLevelFlags glibLevel(LogLevel level)
{
    switch (level) {
    case LogLevel::Info:
        return G_LOG_LEVEL_INFO;
    case LogLevel::Warning:
        return G_LOG_LEVEL_WARNING;
    case LogLevel::Error:
        return G_LOG_LEVEL_CRITICAL;
    }
    return G_LOG_LEVEL_INFO;
}

} // namespace

void startLog(std::string_view identifier)
{
    if (s_file.load())
        return;
    const char* home = g_get_home_dir();
    const std::optional<std::string> stateHome = userStateHome(environment("XDG_STATE_HOME"),
        home ? std::optional<std::string_view>(home) : std::nullopt);
    if (!stateHome)
        return;
    // Lives for the whole run: other threads may be writing to it until the process ends.
    static std::unique_ptr<LogFile> file;
    file = std::make_unique<LogFile>(base::joinPath(base::joinPath(*stateHome, identifier), "brenvo.log"));
    s_file.store(file.get());
}

void logEvent(LogLevel level, std::string_view event, std::string_view message)
{
    const std::string text = std::string(event) + ": " + std::string(message);
    // The journal takes the event as a field of its own, so that support can filter on it. Where no journal runs
    // (a container, a minimal till), the writer says it did not handle the message, which changes nothing here.
    const std::string eventField(event);
    const GLogField fields[] = {
        { "MESSAGE", text.c_str(), -1 },
        { "PRIORITY", journalPriority(level), -1 },
        { "SYSLOG_IDENTIFIER", "brenvo-desktop", -1 },
        { "GLIB_DOMAIN", "brenvo", -1 },
        { "BRENVO_EVENT", eventField.c_str(), -1 },
    };
    g_log_writer_journald(glibLevel(level), fields, G_N_ELEMENTS(fields), nullptr);
    if (LogFile* file = s_file.load())
        file->append(timestamp() + " [" + std::to_string(::getpid()) + "] " + text);
}

std::string logUrl(std::string_view url)
{
    const std::optional<base::Url> parsed = base::parseUrl(url);
    if (!parsed)
        return "(endereço inválido)";
    std::string out = parsed->scheme + ":";
    // A data: URL is all content.
    if (parsed->scheme == "data")
        return out;
    if (parsed->hasHost) {
        out += "//" + parsed->host;
        if (parsed->port)
            out += ":" + std::to_string(*parsed->port);
    }
    return out + parsed->path;
}

std::optional<std::string> logFilePath()
{
    if (LogFile* file = s_file.load())
        return file->path();
    return std::nullopt;
}

std::vector<std::string> lastLogLines(std::size_t count)
{
    if (LogFile* file = s_file.load())
        return file->lastLines(count);
    return {};
}

} // namespace shell
