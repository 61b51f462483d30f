/*
 * Lets the page follow one finger at a time, and keeps a blank cursor on the GDK windows of two
 * widgets. Touches pass through onTouch, where TRUE stops an event and FALSE leaves it to the
 * view. The cursor half waits for each widget to be realized, blanks its GdkWindow and watches
 * that window's cursor property; m_watched holds the windows whose handlers and weak references
 * must be undone at the end.
 */
#include "shell/pointer_input.h"

#include "shell/core/main_thread.h"

#include <cassert>

namespace shell {

TouchInput::TouchInput(WebKitWebView* view)
    : m_view(view)
{
    assert(isMainThread());
    // Before the view's own handler: the engine never sees a taken finger.
    g_signal_connect(view, "touch-event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer self) noexcept -> gboolean {
        return static_cast<TouchInput*>(self)->onTouch(&event->touch);
    }),
        this);
}

TouchInput::~TouchInput()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
}

bool TouchInput::isTouchEvent(GdkEvent* event)
{
    if (!event)
        return false;
    switch (gdk_event_get_event_type(event)) {
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
        return true;
    default:
        break;
    }
    // Other events, such as a button press made from a touch, are judged by the physical device
    // behind them.
    GdkDevice* device = gdk_event_get_source_device(event);
    return device && gdk_device_get_source(device) == GDK_SOURCE_TOUCHSCREEN;
}

// With A down, B's begin is taken; if A lifts first, B stays taken until its own end, while a new
// finger C becomes the page's.
gboolean TouchInput::onTouch(GdkEventTouch* event)
{
    GdkEventSequence* finger = event->sequence;
    const bool isEnd = event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL;
    // Tested first, so that a taken finger's end is swallowed too: the engine gets no end for a
    // touch whose begin it never saw.
    if (m_takenFingers.contains(finger)) {
        if (isEnd)
            m_takenFingers.erase(finger);
        return TRUE;
    }
    if (event->type == GDK_TOUCH_BEGIN) {
        if (m_finger && m_finger != finger) {
            m_takenFingers.insert(finger);
            return TRUE;
        }
        m_finger = finger;
    }
    if (isEnd && finger == m_finger)
        m_finger = nullptr;
    return FALSE;
}

HiddenCursor::HiddenCursor(GtkWidget* window, GtkWidget* view)
    : m_window(GRef<GtkWidget>::retain(window))
    , m_view(GRef<GtkWidget>::retain(view))
    , m_blank(GRef<GdkCursor>::adopt(gdk_cursor_new_for_display(gtk_widget_get_display(window), GDK_BLANK_CURSOR)))
{
    assert(isMainThread());
    watch(window);
    watch(view);
}

HiddenCursor::~HiddenCursor()
{
    for (GdkWindow* window : m_watched) {
        g_signal_handlers_disconnect_by_data(window, this);
        // Without this, a window that outlives this object would call onWindowGone with a dangling
        // pointer.
        g_object_weak_unref(G_OBJECT(window), onWindowGone, this);
    }
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
}

void HiddenCursor::onWindowGone(gpointer self, GObject* gone) noexcept
{
    static_cast<HiddenCursor*>(self)->m_watched.erase(reinterpret_cast<GdkWindow*>(gone));
}

void HiddenCursor::watch(GtkWidget* widget)
{
    auto onRealize = +[](GtkWidget* widget, gpointer self) noexcept {
        if (GdkWindow* window = gtk_widget_get_window(widget))
            static_cast<HiddenCursor*>(self)->hideOn(window);
    };
    g_signal_connect(widget, "realize", G_CALLBACK(onRealize), this);
    // A widget already realized emits no signal now; the handler stays connected for a later
    // realize, which brings a new GdkWindow.
    if (gtk_widget_get_realized(widget))
        onRealize(widget, this);
}

// The engine sets the page's cursor on its window whenever the page changes it: each change is undone at once.
void HiddenCursor::hideOn(GdkWindow* window)
{
    if (m_watched.insert(window).second) {
        g_signal_connect(window, "notify::cursor", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer self) noexcept {
            auto* hidden = static_cast<HiddenCursor*>(self);
            GdkWindow* window = GDK_WINDOW(object);
            // Setting the cursor notifies again; this test ends the recursion.
            if (gdk_window_get_cursor(window) != hidden->m_blank.get())
                gdk_window_set_cursor(window, hidden->m_blank.get());
        }),
            this);
        g_object_weak_ref(G_OBJECT(window), onWindowGone, this);
    }
    gdk_window_set_cursor(window, m_blank.get());
}

} // namespace shell
