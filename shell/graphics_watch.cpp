#include "shell/graphics_watch.h"

#include "base/path.h"
#include "shell/core/data_directory.h"
#include "shell/core/log.h"
#include "shell/core/main_thread.h"

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

struct Start {
    std::vector<std::string> arguments;
    std::optional<std::string> stateFile;
    std::chrono::steady_clock::time_point at;
    GraphicsChoice choice;
};

Start& start()
{
    static Start s_start;
    return s_start;
}

std::optional<std::string> readFile(const std::string& path)
{
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr))
        return std::nullopt;
    GCharPtr owned(contents);
    return std::string(contents, length);
}

// A body that resolves once the page has gone through two frames: the first one was drawn by then. In a world of
// the program's own, where the page's scripts cannot replace requestAnimationFrame.
constexpr const char* kFirstFrame = "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))); return true;";
constexpr const char* kWorld = "brenvo-first-frame";

// The program image again, over this one. Every descriptor goes with the old image (the X connection, the engine's
// sockets, whose other ends then see the program go and end too).
void restart()
{
    const Start& s = start();
    std::vector<char*> argv;
    for (const std::string& argument : s.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < 65536; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // The new start knows it is this one, and shows the loading page while the app comes.
    g_setenv(std::string(kRestartVariable).c_str(), "1", TRUE);
    ::execv("/proc/self/exe", argv.data());
    g_unsetenv(std::string(kRestartVariable).c_str());
    logEvent(LogLevel::Error, "safe-graphics", std::string("could not start again: ") + std::strerror(errno));
}

} // namespace

const GraphicsChoice& startGraphics(int argc, char** argv, std::string_view identifier)
{
    Start& s = start();
    s.at = std::chrono::steady_clock::now();
    s.arguments.assign(argv, argv + argc);
    const char* home = g_get_home_dir();
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (std::optional<std::string> directory = defaultDataDirectory(identifier, dataHome ? std::optional<std::string_view>(dataHome) : std::nullopt,
            home ? std::optional<std::string_view>(home) : std::nullopt))
        s.stateFile = base::joinPath(*directory, kGraphicsStateFileName);

    std::vector<std::pair<std::string_view, std::optional<std::string_view>>> environment;
    for (std::string_view name : kGraphicsVariables) {
        const char* value = std::getenv(std::string(name).c_str());
        environment.emplace_back(name, value ? std::optional<std::string_view>(value) : std::nullopt);
    }
    const std::optional<std::string> text = s.stateFile ? readFile(*s.stateFile) : std::nullopt;
    const std::optional<GraphicsState> state = text ? parseGraphicsState(*text) : std::nullopt;
    s.choice = chooseGraphics(environment, state,
        { webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version() });
    // Taken away at once: the engine's processes, and any later start, must not see it.
    const std::string restart(kRestartVariable);
    const bool isRestart = std::getenv(restart.c_str()) != nullptr;
    g_unsetenv(restart.c_str());
    s.choice.isRestart = isRestart && s.choice.mode == GraphicsMode::Safe;
    // The engine reads it when its processes start, which is later; no other thread runs yet.
    if (s.choice.mode == GraphicsMode::Safe)
        g_setenv(std::string(kDmabufVariable).c_str(), "1", TRUE);
    if (s.choice.clearsState && s.stateFile)
        ::unlink(s.stateFile->c_str());
    if (!s.choice.stderrLine.empty())
        std::fprintf(stderr, "%s\n", s.choice.stderrLine.c_str());
    return s.choice;
}

const GraphicsChoice& graphicsChoice()
{
    return start().choice;
}

bool takeRestartLoadingPage()
{
    return std::exchange(start().choice.isRestart, false);
}

GraphicsWatch::GraphicsWatch(WebKitWebView* view)
    : m_view(view)
    , m_cancellable(GRef<GCancellable>::adopt(g_cancellable_new()))
{
    assert(isMainThread());
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<GraphicsWatch*>(self)->onLoadChanged(event);
    }),
        this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) noexcept {
        static_cast<GraphicsWatch*>(self)->onTerminated(reason);
    }),
        this);
}

GraphicsWatch::~GraphicsWatch()
{
    g_cancellable_cancel(m_cancellable.get());
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void GraphicsWatch::onLoadChanged(WebKitLoadEvent event)
{
    // The first page of each web process is asked when it has drawn; later ones add nothing.
    if (event != WEBKIT_LOAD_COMMITTED || m_hasDrawn || m_isProbing || std::chrono::steady_clock::now() - start().at >= FirstFrameDeaths::kWindow)
        return;
    m_isProbing = true;
    // The question names the process it was put to: a late answer of one that died says nothing of the next.
    auto question = std::make_unique<std::pair<GraphicsWatch*, unsigned>>(this, m_generation);
    webkit_web_view_call_async_javascript_function(
        m_view, kFirstFrame, -1, nullptr, kWorld, nullptr, m_cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) noexcept {
            std::unique_ptr<std::pair<GraphicsWatch*, unsigned>> question(static_cast<std::pair<GraphicsWatch*, unsigned>*>(data));
            GError* raw = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw);
            GErrorPtr error(raw);
            if (value)
                g_object_unref(value);
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            GraphicsWatch& watch = *question->first;
            if (question->second != watch.m_generation)
                return;
            watch.m_isProbing = false;
            // An error is a process that went away before it answered.
            if (!error)
                watch.m_hasDrawn = true;
        },
        question.release());
}

void GraphicsWatch::onTerminated(WebKitWebProcessTerminationReason reason)
{
    const bool hadDrawn = std::exchange(m_hasDrawn, false);
    m_isProbing = false;
    ++m_generation;
    // A process that the program ended, or that grew past its limit, says nothing about the GPU.
    if (reason != WEBKIT_WEB_PROCESS_CRASHED || hadDrawn)
        return;
    if (m_deaths.onDeathBeforeFirstFrame(std::chrono::steady_clock::now() - start().at))
        onEvidence();
}

void GraphicsWatch::onEvidence()
{
    Start& s = start();
    const std::string engine = EngineVersion { webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version() }.text();
    switch (s.choice.mode) {
    case GraphicsMode::SetByEnvironment: {
        const std::string line = "two web processes died before their first frame; the graphics are left as the environment sets them ("
            + s.choice.description + ")";
        std::fprintf(stderr, "brenvo-desktop: %s\n", line.c_str());
        logEvent(LogLevel::Warning, "safe-graphics", line);
        return;
    }
    case GraphicsMode::Safe:
        logEvent(LogLevel::Warning, "safe-graphics", "two web processes died before their first frame, in safe graphics already");
        return;
    case GraphicsMode::Default:
        break;
    }
    if (!s.stateFile)
        return;
    GErrorPtr error;
    GError* raw = nullptr;
    const std::string text = graphicsStateText({ *parseEngineVersion(engine) });
    if (!g_file_set_contents(s.stateFile->c_str(), text.c_str(), gssize(text.size()), &raw)) {
        error.reset(raw);
        logEvent(LogLevel::Error, "safe-graphics", std::string("the choice could not be kept: ") + error->message);
        return;
    }
    logEvent(LogLevel::Warning, "safe-graphics",
        "two web processes died before their first frame with WebKitGTK " + engine + "; starting again with the DMA-BUF renderer off");
    restart();
}

} // namespace shell
