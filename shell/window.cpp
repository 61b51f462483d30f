#include "shell/window.h"

#include "shell/close_question.h"
#include "shell/core/geometry.h"
#include "shell/core/gref.h"
#include "shell/core/main_thread.h"
#include "shell/core/page_close.h"
#include "shell/locked_fullscreen.h"
#include "shell/monitors.h"
#include "shell/screen_keeper.h"
#include "shell/web_view.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace shell {

namespace {

// Tags the one-shot handler that lets a window take focus once it is drawn.
char s_acceptFocusOnDrawTag;

// The work area of the monitor where the window opens.
std::optional<MonitorInfo> placementArea()
{
    GdkMonitor* monitor = placementMonitor(gdk_display_get_default());
    if (!monitor)
        return std::nullopt;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return MonitorInfo { { area.x, area.y, area.width, area.height }, gdk_monitor_get_scale_factor(monitor) };
}

std::uint32_t clampToU32(double value)
{
    return value <= 0 ? 0 : value >= 4294967295.0 ? 4294967295u
                                                  : std::uint32_t(std::lround(value));
}

// Maximizing needs a resizable window, so a window that must not be resizable gets the flag back afterwards.
struct MaximizeSequence {
    GRef<GtkWindow> window;
    bool resizable;
    int step = 0;
};

void scheduleMaximize(GtkWindow* window, bool resizable)
{
    g_idle_add_full(
        100,
        +[](gpointer data) noexcept -> gboolean {
            auto* sequence = static_cast<MaximizeSequence*>(data);
            switch (sequence->step++) {
            case 0:
                gtk_window_set_resizable(sequence->window.get(), TRUE);
                return G_SOURCE_CONTINUE;
            case 1:
                gtk_window_maximize(sequence->window.get());
                return G_SOURCE_CONTINUE;
            default:
                gtk_window_set_resizable(sequence->window.get(), sequence->resizable);
                return G_SOURCE_REMOVE;
            }
        },
        std::make_unique<MaximizeSequence>(MaximizeSequence { GRef<GtkWindow>::retain(window), resizable }).release(),
        destroyOwned<MaximizeSequence>);
}

void updateDecorationLayout(GObject* window, GParamSpec*, gpointer headerBar) noexcept
{
    bool resizable = gtk_window_get_resizable(GTK_WINDOW(window));
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(headerBar), resizable ? "menu:minimize,maximize,close" : "menu:minimize,close");
}

GdkWindowEdge toGdkEdge(Edge edge)
{
    switch (edge) {
    case Edge::TopLeft: return GDK_WINDOW_EDGE_NORTH_WEST;
    case Edge::Top: return GDK_WINDOW_EDGE_NORTH;
    case Edge::TopRight: return GDK_WINDOW_EDGE_NORTH_EAST;
    case Edge::Left: return GDK_WINDOW_EDGE_WEST;
    case Edge::Right: return GDK_WINDOW_EDGE_EAST;
    case Edge::BottomLeft: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case Edge::Bottom: return GDK_WINDOW_EDGE_SOUTH;
    case Edge::BottomRight: return GDK_WINDOW_EDGE_SOUTH_EAST;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;
}

} // namespace

Window::Window(GtkApplication* application, const config::WindowConfig& attributes, bool isWayland, EventSink sink)
    : m_label(attributes.label)
    , m_sink(std::move(sink))
    , m_isVisible(attributes.visible)
    , m_isFullscreen(attributes.fullscreen)
{
    assert(isMainThread());
    // The window, taking focus only when it is both meant to and able to.
    m_window = gtk_application_window_new(application);
    g_object_set(m_window, "accept-focus", attributes.focus && attributes.focusable, nullptr);
    m_id = gtk_application_window_get_id(GTK_APPLICATION_WINDOW(m_window));

    // Client-side title bar on Wayland only, for a window that has decorations at all.
    if (isWayland && attributes.decorations) {
        GtkWidget* headerBar = gtk_header_bar_new();
        g_object_set(headerBar, "show-close-button", TRUE, "decoration-layout", "menu:minimize,maximize,close", "title",
            attributes.title.c_str(), nullptr);
        GtkWidget* eventBox = gtk_event_box_new();
        gtk_event_box_set_above_child(GTK_EVENT_BOX(eventBox), TRUE);
        gtk_widget_set_can_focus(eventBox, FALSE);
        gtk_container_add(GTK_CONTAINER(eventBox), headerBar);
        gtk_widget_show_all(eventBox);
        gtk_window_set_titlebar(GTK_WINDOW(m_window), eventBox);
        g_signal_connect(m_window, "notify::resizable", G_CALLBACK(updateDecorationLayout), headerBar);
    }

    // Size: a 1 x 1 default so that the resize, not the default, decides. GTK puts a client-side title bar on
    // top of the inner size, so the fit to the screen counts it.
    int titleBarHeight = 0;
    if (GtkWidget* titleBar = gtk_window_get_titlebar(GTK_WINDOW(m_window)))
        gtk_widget_get_preferred_height(titleBar, nullptr, &titleBarHeight);
    const InitialGeometry geometry = initialGeometry(attributes, placementArea(), titleBarHeight);
    gtk_window_set_default_size(GTK_WINDOW(m_window), 1, 1);
    gtk_window_resize(GTK_WINDOW(m_window), int(std::lround(geometry.width)), int(std::lround(geometry.height)));

    // Maximized or resizable as defined, and closable.
    if (attributes.maximized)
        scheduleMaximize(GTK_WINDOW(m_window), attributes.resizable);
    else
        gtk_window_set_resizable(GTK_WINDOW(m_window), attributes.resizable);
    gtk_window_set_deletable(GTK_WINDOW(m_window), attributes.closable);

    // Geometry hints, only for the dimensions that are set.
    GdkGeometry hints {};
    int mask = 0;
    if (geometry.minWidth || geometry.minHeight) {
        hints.min_width = minimumHint(geometry.minWidth);
        hints.min_height = minimumHint(geometry.minHeight);
        mask |= GDK_HINT_MIN_SIZE;
    }
    if (attributes.maxWidth || attributes.maxHeight) {
        hints.max_width = maximumHint(attributes.maxWidth);
        hints.max_height = maximumHint(attributes.maxHeight);
        mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask)
        gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &hints, GdkWindowHints(mask));

    // Position, given or centred.
    if (geometry.position)
        gtk_window_move(GTK_WINDOW(m_window), int(std::lround(geometry.position->first)), int(std::lround(geometry.position->second)));

    // Transparency.
    if (attributes.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(m_window);
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(m_window, visual);
        gtk_widget_set_app_paintable(m_window, TRUE);
    }

    // The content box that holds the web views, and the title.
    m_contentBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    // The minimum is the content's: a hint counts the client-side title bar and shadows in on Wayland, where it alone
    // would let the content shrink below it. The content's own size request is added to the title bar there.
    gtk_widget_set_size_request(m_contentBox, geometry.minWidth ? int(std::lround(*geometry.minWidth)) : -1,
        geometry.minHeight ? int(std::lround(*geometry.minHeight)) : -1);
    gtk_container_add(GTK_CONTAINER(m_window), m_contentBox);
    gtk_window_set_title(GTK_WINDOW(m_window), attributes.title.c_str());

    // Window states.
    if (attributes.fullscreen)
        gtk_window_fullscreen(GTK_WINDOW(m_window));
    gtk_window_set_decorated(GTK_WINDOW(m_window), attributes.decorations);
    if (attributes.alwaysOnBottom)
        gtk_window_set_keep_below(GTK_WINDOW(m_window), TRUE);
    if (attributes.alwaysOnTop)
        gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
    if (attributes.visibleOnAllWorkspaces)
        gtk_window_stick(GTK_WINDOW(m_window));

    // Not taking focus when first shown, yet focusable once drawn.
    if (attributes.focusable && !attributes.focus) {
        g_signal_connect(m_window, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer tag) noexcept -> gboolean {
            g_object_set(widget, "accept-focus", TRUE, nullptr);
            g_signal_handlers_disconnect_by_data(widget, tag);
            return FALSE;
        }),
            &s_acceptFocusOnDrawTag);
    }

    // The scale of the events' physical pixels, kept current by the event signals. The icon is the default one
    // for every window (shell/main_loop.cpp).
    m_scale = gtk_widget_get_scale_factor(m_window);
    wireEventSignals();
    addEdgeResizeHandlers(m_window);
}

void Window::show()
{
    if (m_isVisible) {
        gtk_widget_show_all(m_window);
        // The desktop matches a window to its menu entry and icon by the app id, which GTK takes from the program's
        // name; the desktop file is named after the identifier. Set as soon as the toplevel exists. (On X11 the
        // entry's StartupWMClass names the class that GTK makes of the program's name.)
        GdkWindow* native = gtk_widget_get_window(m_window);
        if (native && GDK_IS_WAYLAND_WINDOW(native))
            gdk_wayland_window_set_application_id(native, std::string(config::kIdentifier).c_str());
    } else {
        gtk_widget_hide(m_window);
    }
}

void Window::lockFullscreen(const std::optional<std::string>& monitor)
{
    assert(isMainThread());
    m_fullscreen = std::make_unique<LockedFullscreen>(gtkWindow(), monitor);
    m_closeQuestion = std::make_unique<CloseQuestion>(gtkWindow(), contentBox(), [this] { close(); });
}

void Window::keepScreenOn()
{
    m_screenKeeper = std::make_unique<ScreenKeeper>(gtkWindow());
}

void Window::close()
{
    if (m_window)
        raise(WindowEvent::of(WindowEvent::Kind::CloseRequested));
}

void Window::present(const std::string& token)
{
    assert(isMainThread());
    if (!m_window)
        return;
    GtkWindow* window = gtkWindow();
    if (!token.empty()) {
        gtk_window_set_startup_id(window, token.c_str());
        gtk_window_present(window);
        return;
    }
    // Without a token, an X server's own time of now: window managers refuse focus asked for with no time at all.
    guint32 time = GDK_CURRENT_TIME;
    if (GdkWindow* native = gtk_widget_get_window(m_window); native && GDK_IS_X11_WINDOW(native))
        time = gdk_x11_get_server_time(native);
    gtk_window_present_with_time(window, time);
}

Window::~Window()
{
    if (m_closeGrace)
        g_source_remove(m_closeGrace);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_widget_destroy(m_window);
    }
}

WebView& Window::createWebView(const config::WindowConfig& definition, WebViewSetup setup)
{
    assert(isMainThread());
    m_webViews.push_back(std::make_unique<WebView>(*this, definition, std::move(setup)));
    return *m_webViews.back();
}

WebView* Window::findWebView(std::string_view label) const
{
    auto found = std::find_if(m_webViews.begin(), m_webViews.end(), [&](const auto& view) { return view->label() == label; });
    return found == m_webViews.end() ? nullptr : found->get();
}

void Window::dropWebView(WebView& view)
{
    auto found = std::find_if(m_webViews.begin(), m_webViews.end(), [&](const auto& owned) { return owned.get() == &view; });
    if (found == m_webViews.end())
        return;
    // Destroyed after the signal that asked for it returns: the view is still on the stack of its own handler.
    deleteSoon(std::move(*found));
    m_webViews.erase(found);
}

void Window::askPagesToClose()
{
    // A page that closed itself earlier (window.close()) left no view: nothing to ask.
    if (m_webViews.empty()) {
        destroyNative();
        return;
    }
    for (const auto& view : m_webViews)
        view->close();
}

void Window::onPageLeaving(WebView&)
{
    const bool haveAllAgreed = std::all_of(m_webViews.begin(), m_webViews.end(), [](const auto& view) { return view->hasAgreedToClose(); });
    if (m_window && haveAllAgreed)
        gtk_widget_hide(m_window);
}

void Window::onPageClosed(WebView& closed)
{
    m_hasSentCloseRequests = m_hasSentCloseRequests || closed.hasSentCloseRequests();
    const bool isLast = std::all_of(m_webViews.begin(), m_webViews.end(),
        [&](const auto& view) { return view.get() == &closed || view->isClosed(); });
    if (!isLast || m_closeGrace)
        return;
    if (!m_hasSentCloseRequests) {
        destroyNative();
        return;
    }
    // The requests that the closing pages sent (a sale saved, a beacon from unload) may still be on their way out of
    // the web process: the hidden window keeps its views, and with them their web process, until they had time to
    // leave. The engine's network process sends them on once it has them.
    m_closeGrace = g_timeout_add(
        kCloseRequestGraceMs, +[](gpointer self) noexcept -> gboolean {
            auto* window = static_cast<Window*>(self);
            window->m_closeGrace = 0;
            window->destroyNative();
            return G_SOURCE_REMOVE;
        },
        this);
}

void Window::destroyNative()
{
    for (const auto& view : m_webViews)
        view->endIfHung();
    if (m_window)
        gtk_widget_destroy(m_window);
}

void Window::raise(const WindowEvent& event)
{
    m_sink(*this, event);
}

void Window::raiseGeometry(int x, int y, int width, int height)
{
    WindowEvent moved = WindowEvent::of(WindowEvent::Kind::Moved);
    moved.x = std::int32_t(std::lround(double(x) * m_scale));
    moved.y = std::int32_t(std::lround(double(y) * m_scale));
    raise(moved);
    WindowEvent resized = WindowEvent::of(WindowEvent::Kind::Resized);
    resized.width = clampToU32(double(width) * m_scale);
    resized.height = clampToU32(double(height) * m_scale);
    raise(resized);
}

void Window::wireEventSignals()
{
    // GTK never destroys the window on its own: a close request goes through the shell's close sequence.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) noexcept -> gboolean {
        auto* self = static_cast<Window*>(data);
        // A till closes only through its own question (Alt+F4 would end a sale's screen by a slip of the hand).
        if (!self->isLocked())
            self->raise(WindowEvent::of(WindowEvent::Kind::CloseRequested));
        return TRUE;
    }),
        this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer data) noexcept -> gboolean {
        auto* self = static_cast<Window*>(data);
        // The frame's origin on screen, as the window manager placed it.
        int rootX = 0;
        int rootY = 0;
        if (GdkWindow* gdkWindow = gtk_widget_get_window(self->m_window))
            gdk_window_get_root_origin(gdkWindow, &rootX, &rootY);
        self->raiseGeometry(rootX, rootY, event->width, event->height);
        return FALSE;
    }),
        this);
    g_signal_connect(m_window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) noexcept -> gboolean {
        static_cast<Window*>(self)->raise(WindowEvent::focus(true));
        return FALSE;
    }),
        this);
    g_signal_connect(m_window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) noexcept -> gboolean {
        static_cast<Window*>(self)->raise(WindowEvent::focus(false));
        return FALSE;
    }),
        this);
    auto onWindowState = +[](GtkWidget* widget, GdkEventWindowState* event, gpointer data) noexcept -> gboolean {
        auto* self = static_cast<Window*>(data);
        if (event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED)) {
            int x, y, width, height;
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
            self->raiseGeometry(x, y, width, height);
        }
        return FALSE;
    };
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(m_window, "notify::scale-factor", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        self->m_scale = gtk_widget_get_scale_factor(self->m_window);
    }),
        this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        self->m_window = nullptr; // GTK is tearing it down; the owner drops this object from here.
        self->raise(WindowEvent::of(WindowEvent::Kind::Destroyed));
    }),
        this);
}

void Window::addEdgeResizeHandlers(GtkWidget* widget)
{
    auto onPress = +[](GtkWidget*, GdkEvent* event, gpointer data) noexcept -> gboolean {
        auto* self = static_cast<Window*>(data);
        GtkWindow* window = self->gtkWindow();
        if (!self->m_window || gtk_window_get_decorated(window) || !gtk_window_get_resizable(window) || gtk_window_is_maximized(window))
            return FALSE;
        // A full-screen window has no edges to drag: a press there is the page's (a touch screen's edge, say).
        GdkWindow* gdkWindow = gtk_widget_get_window(self->m_window);
        if (self->m_isFullscreen || (gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_FULLSCREEN)))
            return FALSE;
        guint button = 1;
        if (event->type == GDK_BUTTON_PRESS)
            button = event->button.button;
        else if (event->type != GDK_TOUCH_BEGIN)
            return FALSE;
        if (button != GDK_BUTTON_PRIMARY)
            return FALSE;
        gdouble rootX = 0, rootY = 0;
        gdk_event_get_root_coords(event, &rootX, &rootY);
        int windowX = 0, windowY = 0;
        gtk_window_get_position(window, &windowX, &windowY);
        int width = 0, height = 0;
        gtk_window_get_size(window, &width, &height);
        auto edge = resizeEdge(rootX - windowX, rootY - windowY, width, height, gtk_widget_get_scale_factor(self->m_window));
        if (!edge)
            return FALSE;
        gtk_window_begin_resize_drag(window, toGdkEdge(*edge), int(button), int(rootX), int(rootY), gdk_event_get_time(event));
        return TRUE;
    };
    g_signal_connect(widget, "button-press-event", G_CALLBACK(onPress), this);
    g_signal_connect(widget, "touch-event", G_CALLBACK(onPress), this);
}

void Window::removeEdgeResizeHandlers(GtkWidget* widget)
{
    // The window's only handlers on widgets other than its own.
    g_signal_handlers_disconnect_by_data(widget, this);
}

} // namespace shell
