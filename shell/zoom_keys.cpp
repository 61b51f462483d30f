#include "shell/zoom_keys.h"

#include "shell/core/main_thread.h"
#include "shell/core/zoom_level.h"

#include <cassert>

namespace shell {

namespace {

std::optional<ZoomKey> zoomKey(const GdkEventKey* event)
{
    // Shift is allowed: on many layouts "+" is Shift and "=".
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK;
    if (modifiers != GDK_CONTROL_MASK)
        return std::nullopt;
    switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
        return ZoomKey::In;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract:
        return ZoomKey::Out;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
        return ZoomKey::Reset;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> savedText(const std::optional<std::string>& path)
{
    char* raw = nullptr;
    gsize length = 0;
    if (!path || !g_file_get_contents(path->c_str(), &raw, &length, nullptr))
        return std::nullopt;
    GCharPtr contents(raw);
    return std::string(contents.get(), length);
}

} // namespace

ZoomKeys::ZoomKeys(WebKitWebView* view, GtkWindow* window, const std::optional<std::string>& dataDirectory, int settingsZoom, bool hasKeys)
    : m_view(view)
    , m_window(GRef<GtkWindow>::retain(window))
    , m_settingsZoom(settingsZoom)
{
    assert(isMainThread());
    if (dataDirectory)
        m_path = *dataDirectory + "/" + std::string(kZoomFileName);
    // Without the keys the cashier chose nothing: the setting holds.
    m_zoom = hasKeys ? startZoom(savedText(m_path), settingsZoom) : settingsZoom;
    webkit_web_view_set_zoom_level(m_view, m_zoom / 100.0);
    if (!hasKeys)
        return;
    auto onKey = +[](GtkWidget*, GdkEventKey* event, gpointer self) noexcept -> gboolean {
        return static_cast<ZoomKeys*>(self)->onKey(event);
    };
    // On the window, so that the keys are seen before the focused web view gets them.
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), this);
}

ZoomKeys::~ZoomKeys()
{
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
}

gboolean ZoomKeys::onKey(GdkEventKey* event)
{
    if (event->type == GDK_KEY_RELEASE)
        return m_takenKeys.takesRelease(event);
    const std::optional<ZoomKey> key = zoomKey(event);
    if (!key)
        return FALSE;
    m_takenKeys.take(event);
    m_zoom = steppedZoom(m_zoom, *key, m_settingsZoom);
    webkit_web_view_set_zoom_level(m_view, m_zoom / 100.0);
    // Kept like the rest of the data directory: readable by the user alone, replaced whole. A failure costs only
    // the choice's surviving a restart.
    if (m_path) {
        const std::string text = savedZoomText(m_zoom, m_settingsZoom);
        g_file_set_contents_full(m_path->c_str(), text.data(), gssize(text.size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
    }
    return TRUE;
}

} // namespace shell
