#include "shell/hang_watch.h"

#include "shell/core/main_thread.h"
#include "shell/core/process_tree.h"

#include <cassert>
#include <chrono>
#include <memory>
#include <unistd.h>

namespace shell {

namespace {

constexpr std::chrono::milliseconds kTickInterval { 3000 };
// An isolated world: the page cannot see, replace or block the question.
constexpr const char* kWorld = "brenvo-heartbeat";

struct Question {
    HangWatch* watch;
    unsigned generation;
};

} // namespace

HangWatch::HangWatch(WebKitWebView* view, std::function<void()> onHung)
    : m_view(view)
    , m_onHung(std::move(onHung))
    , m_clock(kTickInterval)
    , m_cancellable(GRef<GCancellable>::adopt(g_cancellable_new()))
{
    assert(isMainThread());
    m_clock.signOfLife(std::chrono::steady_clock::now());
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<HangWatch*>(self)->onLoadChanged(event);
    }),
        this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) noexcept {
        static_cast<HangWatch*>(self)->onProcessEnded();
    }),
        this);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer self) noexcept {
        if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(object)))
            static_cast<HangWatch*>(self)->m_clock.signOfLife(std::chrono::steady_clock::now());
    }),
        this);
    // The page then waits on the window: the engine's dialogs run while the web process waits for their answer.
    auto onDialog = +[](WebKitWebView*, gpointer, gpointer self) noexcept -> gboolean {
        static_cast<HangWatch*>(self)->m_isWaitingForCashier = true;
        return FALSE;
    };
    g_signal_connect(view, "script-dialog", G_CALLBACK(onDialog), this);
    g_signal_connect(view, "print", G_CALLBACK(onDialog), this);
    m_tickSource = g_timeout_add(
        guint(kTickInterval.count()), +[](gpointer self) noexcept -> gboolean {
            static_cast<HangWatch*>(self)->tick();
            return G_SOURCE_CONTINUE;
        },
        this);
}

HangWatch::~HangWatch()
{
    // Answers still on their way come back cancelled and touch nothing.
    g_cancellable_cancel(m_cancellable.get());
    if (m_tickSource)
        g_source_remove(m_tickSource);
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void HangWatch::onLoadChanged(WebKitLoadEvent event)
{
    // A page, and with it a web process, to ask.
    if (event == WEBKIT_LOAD_COMMITTED && !m_hasProcess) {
        m_hasProcess = true;
        m_clock.signOfLife(std::chrono::steady_clock::now());
    }
}

void HangWatch::onProcessEnded()
{
    ++m_generation;
    m_hasProcess = false;
    m_isAwaitingAnswer = false;
    m_isWaitingForCashier = false;
}

void HangWatch::tick()
{
    const auto now = std::chrono::steady_clock::now();
    // A window that is not on screen asks nothing (the engine throttles hidden pages), and nor does a view whose
    // process is gone.
    const bool isWatching = m_hasProcess && !m_isWaitingForCashier && gtk_widget_get_mapped(GTK_WIDGET(m_view));
    if (!isWatching) {
        m_clock.signOfLife(now);
        // A question put while a dialog is up is answered when the dialog ends: that answer says that it has.
        if (m_isWaitingForCashier && m_hasProcess && !m_isAwaitingAnswer)
            ask();
        else if (!m_isWaitingForCashier)
            m_isAwaitingAnswer = false;
        return;
    }
    // A machine too busy to run the web process makes a late answer no hang.
    if (m_isAwaitingAnswer)
        m_clock.forgive(starvedSinceLastLook());
    if (m_clock.tick(now, m_isAwaitingAnswer)) {
        onProcessEnded();
        m_onHung();
        return;
    }
    if (!m_isAwaitingAnswer)
        ask();
}

// The engine names no process of a view, so every web process below the program counts: one that could not get a
// CPU says that the machine is loaded. A stopped or dead-locked process waits for none, and is not forgiven.
std::chrono::nanoseconds HangWatch::starvedSinceLastLook()
{
    std::map<pid_t, std::uint64_t> waits;
    std::uint64_t starved = 0;
    for (pid_t pid : processesBelow(::getpid(), "WebKitWebProces")) {
        const std::optional<std::uint64_t> wait = runQueueWait(pid);
        if (!wait)
            continue;
        waits[pid] = *wait;
        if (auto last = m_runQueueWaits.find(pid); last != m_runQueueWaits.end() && *wait > last->second)
            starved = std::max(starved, *wait - last->second);
    }
    m_runQueueWaits = std::move(waits);
    return std::chrono::nanoseconds(starved);
}

void HangWatch::ask()
{
    m_isAwaitingAnswer = true;
    // Where the count of this question starts.
    m_runQueueWaits.clear();
    // The question carries this watch and the process's generation; it is freed by its answer, which always comes
    // (cancelled at the latest when this watch goes).
    auto question = std::make_unique<Question>(Question { this, m_generation });
    webkit_web_view_evaluate_javascript(
        m_view, "0", -1, kWorld, nullptr, m_cancellable.get(),
        +[](GObject* source, GAsyncResult* result, gpointer data) noexcept {
            std::unique_ptr<Question> question(static_cast<Question*>(data));
            GError* raw = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw);
            GErrorPtr error(raw);
            if (value)
                g_object_unref(value);
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            // Any answer, an error among them, came from a process that runs.
            question->watch->onAnswer(question->generation);
        },
        question.release());
}

void HangWatch::onAnswer(unsigned generation)
{
    if (generation != m_generation)
        return;
    m_isAwaitingAnswer = false;
    m_isWaitingForCashier = false;
    m_clock.signOfLife(std::chrono::steady_clock::now());
}

} // namespace shell
