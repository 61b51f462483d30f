#include "shell/main_loop.h"

#include "config/default_icon.h"
#include "shell/core/color_scheme.h"
#include "shell/core/main_thread.h"
#include "shell/theme_watcher.h"

#include <cassert>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace shell {

using bridge::EventScope;

namespace {

// GIO's shared session-bus connection ends the process (SIGTERM) when the bus goes away, and GApplication and GTK
// use that one connection. Taken before either of them and told to stay, a lost bus leaves the program running
// without it. The reference is kept for the whole run: a shared connection that every user released is
// made anew, with the default again.
void surviveSessionBusLoss()
{
    static GDBusConnection* s_sessionBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (s_sessionBus)
        g_dbus_connection_set_exit_on_close(s_sessionBus, FALSE);
}

} // namespace

std::optional<std::string> MainLoop::initialize(int* argc, char*** argv)
{
    if (::getpid() != pid_t(::syscall(SYS_gettid)))
        return "the main loop must run on the main thread";
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return "Failed to acquire default main context";
    g_main_context_push_thread_default(context);
    surviveSessionBusLoss();
    if (!gtk_init_check(argc, argv))
        return "Failed to initialize GTK";
    return std::nullopt;
}

namespace {

void setDefaultIcon()
{
    const auto& pixels = config::defaultIcon();
    GBytesPtr bytes(g_bytes_new_static(pixels.data(), pixels.size()));
    auto icon = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, config::kDefaultIconSize,
        config::kDefaultIconSize, config::kDefaultIconSize * 4));
    gtk_window_set_default_icon(icon.get());
}

} // namespace

MainLoop::MainLoop()
{
    assert(isMainThread());
    setDefaultIcon();
    GdkDisplay* display = gdk_display_get_default();
    m_isWayland = display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") == 0;
    // No application id: several instances may run at once.
    m_application = GRef<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(m_application.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer self) noexcept {
        auto* loop = static_cast<MainLoop*>(self);
        if (auto onReady = std::exchange(loop->m_onReady, nullptr))
            onReady(*loop);
    }),
        this);
    g_application_register(G_APPLICATION(m_application.get()), nullptr, nullptr);

    // The desktop's preference, asked once for every window to come (a blocking call of up to 5 s), then followed. A
    // missing bus or portal is normal: the windows then keep GTK's own preference.
    if (auto theme = queryColorScheme())
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *theme == config::Theme::Dark, nullptr);
    m_themeWatcher = ThemeWatcher::start([this](config::Theme theme) { onThemeChanged(theme); });
}

MainLoop::~MainLoop()
{
    m_themeWatcher.reset();
    m_windows.clear();
    g_signal_handlers_disconnect_by_data(m_application.get(), this);
}

int MainLoop::run(std::function<void(MainLoop&)> onReady)
{
    m_onReady = std::move(onReady);
    // The loop lives while windows exist, not while GApplication thinks it is in use.
    g_application_hold(G_APPLICATION(m_application.get()));
    return g_application_run(G_APPLICATION(m_application.get()), 0, nullptr);
}

Window& MainLoop::createWindow(const config::WindowConfig& attributes, const std::function<void(Window&)>& fill)
{
    auto window = std::make_unique<Window>(m_application.get(), attributes, m_isWayland,
        [this](Window& window, const WindowEvent& event) { onWindowEvent(window, event); });
    Window& entry = *window;
    m_windows.emplace(window->id(), std::move(window));
    emit({ "quarn://window-created", { { "label", entry.label() } }, { EventScope::Kind::All, {} } });
    if (fill)
        fill(entry);
    entry.show();
    return entry;
}

void MainLoop::presentWindow(std::string_view label, const std::string& token)
{
    for (const auto& [id, window] : m_windows) {
        if (window->label() == label)
            window->present(token);
    }
}

WebView* MainLoop::findWebView(std::string_view label) const
{
    for (const auto& [id, window] : m_windows) {
        if (WebView* view = window->findWebView(label))
            return view;
    }
    return nullptr;
}

void MainLoop::onThemeChanged(config::Theme theme)
{
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", theme == config::Theme::Dark, nullptr);
    // A desktop change concerns every window.
    for (const auto& [id, window] : m_windows) {
        WindowEvent event = WindowEvent::of(WindowEvent::Kind::ThemeChanged);
        event.theme = theme;
        window->raise(event);
    }
}

void MainLoop::quit()
{
    g_application_release(G_APPLICATION(m_application.get()));
    g_application_quit(G_APPLICATION(m_application.get()));
}

void MainLoop::onWindowEvent(Window& window, const WindowEvent& event)
{
    const EventScope target { EventScope::Kind::WindowTarget, window.label() };
    const EventScope labelled { EventScope::Kind::Labelled, window.label() };
    auto position = [&] { return nlohmann::json { { "x", event.dragX }, { "y", event.dragY } }; };
    switch (event.kind) {
    case WindowEvent::Kind::Resized:
        emit({ "quarn://resize", { { "width", event.width }, { "height", event.height } }, target });
        break;
    case WindowEvent::Kind::Moved:
        emit({ "quarn://move", { { "x", event.x }, { "y", event.y } }, target });
        break;
    case WindowEvent::Kind::Focused:
        emit({ event.focused ? "quarn://focus" : "quarn://blur", nullptr, target });
        break;
    case WindowEvent::Kind::ThemeChanged:
        emit({ "quarn://theme-changed", themeName(event.theme), target });
        break;
    case WindowEvent::Kind::DragDrop:
        switch (event.drag) {
        case WindowEvent::DragKind::Enter:
            emit({ "quarn://drag-enter", { { "paths", event.paths }, { "position", position() } }, labelled });
            break;
        case WindowEvent::DragKind::Over:
            emit({ "quarn://drag-over", { { "position", position() } }, labelled });
            break;
        case WindowEvent::DragKind::Drop:
            emit({ "quarn://drag-drop", { { "paths", event.paths }, { "position", position() } }, labelled });
            break;
        case WindowEvent::DragKind::Leave:
            emit({ "quarn://drag-leave", nullptr, labelled });
            break;
        }
        break;
    case WindowEvent::Kind::CloseRequested: {
        const bool holdBack = hasWindowListener && hasWindowListener(window.label(), "quarn://close-requested");
        emit({ "quarn://close-requested", nullptr, target });
        if (!holdBack)
            window.askPagesToClose();
        break;
    }
    case WindowEvent::Kind::Destroyed: {
        emit({ "quarn://destroyed", nullptr, target });
        auto entry = m_windows.find(window.id());
        if (entry != m_windows.end()) {
            // Dropped after the signal returns: the window object is still on the stack of its own handler.
            deleteSoon(std::move(entry->second));
            m_windows.erase(entry);
        }
        // The closing pages' requests had their time to leave before the window went (Window::onPageClosed).
        if (m_windows.empty() && !(preventExit && preventExit()))
            quit();
        break;
    }
    }
}

} // namespace shell
