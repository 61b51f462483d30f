#pragma once
// The program's own shortcuts in a window: a key press that the program takes, and its release with it.

#include <gtk/gtk.h>

namespace shell {

/// Whether a key press is Ctrl+Shift and that letter (lower-case keyval), whatever the Caps Lock and Num Lock.
inline bool isControlShift(const GdkEventKey* event, guint letter)
{
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    return gdk_keyval_to_lower(event->keyval) == letter && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
}

/// The release of a key whose press was taken is taken too, so that the page never sees half of a shortcut.
class TakenKeys {
public:
    /// Records a press that the program takes.
    void take(const GdkEventKey* press) { m_keycode = press->hardware_keycode; }
    /// For a release: true when it is the release of the taken press (which is then taken as well).
    bool takesRelease(const GdkEventKey* release)
    {
        if (m_keycode == 0 || release->hardware_keycode != m_keycode)
            return false;
        m_keycode = 0;
        return true;
    }

private:
    guint16 m_keycode = 0;
};

} // namespace shell
