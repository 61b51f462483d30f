#pragma once
// One native window built from a window definition, with its cached geometry and its window events.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "config/app_config.h"

namespace shell {

struct WindowEvent {
    enum class Kind { Resized, Moved, CloseRequested, Destroyed, Focused, ThemeChanged, DragDrop };
    enum class DragKind { Enter, Over, Drop, Leave };
    Kind kind = Kind::Resized;
    std::uint32_t width = 0, height = 0; // Resized, physical
    std::int32_t x = 0, y = 0;           // Moved, physical
    bool focused = false;                // Focused
    config::Theme theme = config::Theme::Light;
    DragKind drag = DragKind::Enter;
    std::vector<std::string> paths; // DragDrop enter/drop
    double dragX = 0, dragY = 0;    // DragDrop position, web view widget coordinates

    static WindowEvent of(Kind kind)
    {
        WindowEvent event;
        event.kind = kind;
        return event;
    }
    static WindowEvent focus(bool focused)
    {
        WindowEvent event = of(Kind::Focused);
        event.focused = focused;
        return event;
    }
};

class Window {
public:
    using EventSink = std::function<void(Window&, const WindowEvent&)>;

    /// Builds the native window (construction order matters: later steps see earlier ones).
    Window(GtkApplication*, const config::WindowConfig&, bool isWayland, const EventSink&);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::uint32_t id() const { return m_id; }
    const std::string& label() const { return m_label; }
    GtkWindow* gtkWindow() const { return GTK_WINDOW(m_window); }
    GtkBox* contentBox() const { return GTK_BOX(m_contentBox); }
    std::vector<std::string>& webviewLabels() { return m_webviewLabels; }

    /// Adds the press handlers that start an edge resize on undecorated windows (the window and its web views).
    void addEdgeResizeHandlers(GtkWidget*);
    void raise(const WindowEvent&);
    /// Drops the native window: destroys it and the widgets of its web views.
    void destroyNative();

private:
    void wireEventSignals();
    void updateCache();
    void raiseGeometry(int x, int y, int width, int height);

    std::string m_label;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_headerBar = nullptr;
    GtkWidget* m_contentBox = nullptr;
    std::uint32_t m_id = 0;
    std::vector<std::string> m_webviewLabels;
    EventSink m_sink;
    int m_scale = 1;
    int m_x = 0, m_y = 0, m_rootX = 0, m_rootY = 0, m_width = 0, m_height = 0;
    bool m_maximized = false, m_minimized = false, m_alwaysOnTop = false;
};

} // namespace shell
