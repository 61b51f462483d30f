#pragma once
// The GTK main loop: the application object, the window registry and the close-to-exit sequence.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bridge/events.h"
#include "config/app_config.h"
#include "shell/core/gref.h"
#include "shell/window.h"

namespace shell {

class ThemeWatcher;

class MainLoop {
public:
    /// Initialises GTK on the main thread; an error text when GTK refuses (no display, say).
    static std::optional<std::string> initialize(int* argc, char*** argv);

    /// Also sets the default icon of every window, the program's own.
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    /// Runs the loop; onReady runs at the loop's first event. Returns the exit status.
    int run(std::function<void(MainLoop&)> onReady);

    /// Builds a window, registers it, raises "quarn://window-created", lets `fill` put its content in and shows it.
    /// Content built before the window is shown starts loading while GTK maps and draws the window.
    Window& createWindow(const config::WindowConfig&, const std::function<void(Window&)>& fill = {});
    /// Brings the window with that label to the front (Window::present); nothing when there is none yet.
    void presentWindow(std::string_view label, const std::string& token);
    /// The web view with that label in any window, if there is one.
    WebView* findWebView(std::string_view label) const;
    /// Hands an event to the event machinery (onEvent). Main thread.
    void emit(const bridge::EmittedEvent& event) const
    {
        if (onEvent)
            onEvent(event);
    }

    /// Receives every event the shell raises, on the main thread.
    bridge::EventEmitter onEvent;

    /// Asked when the last window is gone; true keeps the loop running. Absent: the loop ends.
    std::function<bool()> preventExit;

    /// Whether a page listens for this event on the window's target; a listener for "quarn://close-requested" holds a close back.
    std::function<bool(const std::string& windowLabel, const std::string& event)> hasWindowListener;

private:
    void onWindowEvent(Window&, const WindowEvent&);
    void quit();
    void onThemeChanged(config::Theme);

    GRef<GtkApplication> m_application;
    std::map<std::uint32_t, std::unique_ptr<Window>> m_windows;
    std::function<void(MainLoop&)> m_onReady;
    bool m_isWayland = false;
    std::unique_ptr<ThemeWatcher> m_themeWatcher; // first to go: its changes reach the windows
};

} // namespace shell
