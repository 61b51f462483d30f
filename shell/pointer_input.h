#pragma once
// A till's touch screen and pointer: one finger at a time for the page, no menu from a long press, and a pointer that
// can be hidden.

#include <set>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/gref.h"

namespace shell {

/// With touch on: the view gets one finger at a time (a second finger's touches are taken before the engine sees
/// them), so that no pinch zooms and no two fingers swipe; taps, scrolling and typing go on as before. The engine's
/// menu on a long press is refused by the view's context-menu handler (isTouchEvent). Main thread.
class TouchInput {
public:
    explicit TouchInput(WebKitWebView*);
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    /// Whether the event that opens a context menu came from a touch screen (a long press).
    static bool isTouchEvent(GdkEvent*);

private:
    gboolean onTouch(GdkEventTouch*);

    WebKitWebView* m_view;                // outlives this
    GdkEventSequence* m_finger = nullptr; // the one the page follows
    std::set<GdkEventSequence*> m_takenFingers;
};

/// The pointer invisible over the window and its view, whatever cursor the page asks for. Main thread.
class HiddenCursor {
public:
    HiddenCursor(GtkWidget* window, GtkWidget* view);
    ~HiddenCursor();
    HiddenCursor(const HiddenCursor&) = delete;
    HiddenCursor& operator=(const HiddenCursor&) = delete;

private:
    static void onWindowGone(gpointer self, GObject* gone) noexcept;
    void watch(GtkWidget*);
    void hideOn(GdkWindow*);

    GRef<GtkWidget> m_window;
    GRef<GtkWidget> m_view;
    GRef<GdkCursor> m_blank;
    std::set<GdkWindow*> m_watched;
};

} // namespace shell
