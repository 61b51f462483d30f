#pragma once
// One native window built from a window definition, with its web views and its window events.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "config/app_config.h"
#include "shell/core/window_event.h"
#include "shell/view_host.h"

namespace shell {
class CloseQuestion;
class LockedFullscreen;
class ScreenKeeper;
class WebView;
struct WebViewSetup;
} // namespace shell

namespace shell {

class Window final : public ViewHost {
public:
    using EventSink = std::function<void(Window&, const WindowEvent&)>;

    /// Builds the native window (construction order matters: later steps see earlier ones), not shown yet.
    Window(GtkApplication*, const config::WindowConfig&, bool isWayland, EventSink);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::uint32_t id() const { return m_id; }
    const std::string& label() const override { return m_label; }
    GtkWindow* gtkWindow() const override { return GTK_WINDOW(m_window); }
    GtkBox* contentBox() const override { return GTK_BOX(m_contentBox); }

    /// Shows the window and its children when it is defined visible; hides it otherwise.
    void show();

    /// A till: full screen on that monitor (connector name; else where it opens) from before it is shown, and only
    /// Ctrl+Shift+Q and its "Fechar" close it; the window manager's close is refused.
    void lockFullscreen(const std::optional<std::string>& monitor);
    bool isLocked() const { return m_fullscreen != nullptr; }
    /// Holds the screen saver and blanking off while the window is open.
    void keepScreenOn();
    /// Closes the window as its close button does; a locked window too.
    void close();
    /// Brings the window to the front: un-minimised, raised and focused. The token (a later start's startup id or
    /// activation token, possibly empty) lets the window manager or compositor give it the focus.
    void present(const std::string& token);

    /// Builds a web view from the definition into the content box; the window owns it.
    WebView& createWebView(const config::WindowConfig&, WebViewSetup);
    /// The window's web view with that label, if it has one.
    WebView* findWebView(std::string_view label) const;
    /// Drops a web view whose widget is gone (the page closed it); from inside the view's own signal handler too.
    void dropWebView(WebView&) override;

    /// Adds the press handlers that start an edge resize on undecorated windows (the window and its web views).
    void addEdgeResizeHandlers(GtkWidget*) override;
    void removeEdgeResizeHandlers(GtkWidget*) override;
    void raise(const WindowEvent&) override;
    void onPageLeaving(WebView&) override;
    void onPageClosed(WebView&) override;
    /// After the close request: the window goes once its pages let it (see WebView::close). Main thread.
    void askPagesToClose();
    /// Drops the native window: destroys it and the widgets of its web views.
    void destroyNative();

private:
    void wireEventSignals();
    void raiseGeometry(int x, int y, int width, int height);

    std::string m_label;
    GtkWidget* m_window = nullptr; // owned by GTK's window list until destroyed
    GtkWidget* m_contentBox = nullptr;
    std::uint32_t m_id = 0;
    EventSink m_sink;
    int m_scale = 1;
    bool m_isVisible;
    bool m_hasSentCloseRequests = false;
    unsigned m_closeGrace = 0; // the timeout that drops the closed window once its pages' requests had time to leave
    bool m_isFullscreen;       // defined full screen: never resized from its edges
    std::unique_ptr<LockedFullscreen> m_fullscreen;
    std::unique_ptr<CloseQuestion> m_closeQuestion;
    std::unique_ptr<ScreenKeeper> m_screenKeeper;
    // Last, so that the views go before the window they refer to.
    std::vector<std::unique_ptr<WebView>> m_webViews;
};

} // namespace shell
