#include "shell/recovery.h"

#include "shell/core/log.h"
#include "shell/core/main_thread.h"

#include <cassert>

namespace shell {

namespace {

enum class ReloadKey { None,
    Reload,
    Program };

// Ctrl+Shift+R is the program's; F5 and Ctrl+R stay the page's (point-of-sale apps use function keys), except on
// the program's own pages.
ReloadKey reloadKeyOf(const GdkEventKey* event)
{
    if (isControlShift(event, GDK_KEY_r))
        return ReloadKey::Program;
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const guint key = gdk_keyval_to_lower(event->keyval);
    if ((key == GDK_KEY_F5 && modifiers == 0) || (key == GDK_KEY_r && modifiers == GDK_CONTROL_MASK))
        return ReloadKey::Reload;
    return ReloadKey::None;
}

} // namespace

Recovery::Recovery(WebKitWebView* view, const Options& options)
    : m_view(view)
    , m_window(options.window)
    , m_isClosing(options.isClosing ? options.isClosing : [] { return false; })
    , m_ownPages(view)
    , m_crashRecovery(view, m_ownPages, m_isClosing)
    , m_hangWatch(view, [this] { onHung(); })
    , m_offlinePage(view, options.appUrl, m_ownPages, options.bar, m_isClosing)
{
    assert(isMainThread());
    if (!m_window)
        return;
    // On the window, so that the keys are seen before the focused web view gets them.
    auto onKey = +[](GtkWidget*, GdkEventKey* event, gpointer self) noexcept -> gboolean {
        return static_cast<Recovery*>(self)->onKey(event);
    };
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(m_window, "key-release-event", G_CALLBACK(onKey), this);
}

Recovery::~Recovery()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_window)
        g_signal_handlers_disconnect_by_data(m_window, this);
}

void Recovery::loadBehind(const std::string& html, const std::string& address)
{
    m_addressBehind = address;
    g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
        auto* recovery = static_cast<Recovery*>(self);
        if (event != WEBKIT_LOAD_COMMITTED || !recovery->m_ownPages.isShown() || recovery->m_addressBehind.empty())
            return;
        // The page in front stays on the screen until the address's own page commits in its place.
        loadAgainWithGet(view, std::exchange(recovery->m_addressBehind, {}));
    }),
        this);
    m_ownPages.show(html, address);
}

void Recovery::reload()
{
    const char* uri = webkit_web_view_get_uri(m_view);
    if (!uri || !*uri)
        return;
    const std::string address = uri;
    logEvent(LogLevel::Info, "reload", "Ctrl+Shift+R: loading " + logUrl(address) + " again");
    loadAgainWithGet(m_view, address);
}

bool Recovery::attemptNow()
{
    if (m_crashRecovery.hasPendingAttempt()) {
        m_crashRecovery.attemptNow();
        return true;
    }
    if (m_offlinePage.hasPendingAttempt()) {
        m_offlinePage.attemptNow();
        return true;
    }
    return false;
}

gboolean Recovery::onKey(GdkEventKey* event)
{
    if (event->type == GDK_KEY_RELEASE)
        return m_takenKeys.takesRelease(event);
    // Only while the view is in the window: the page may have closed it.
    if (!gtk_widget_get_mapped(GTK_WIDGET(m_view)) || m_isClosing())
        return FALSE;
    switch (reloadKeyOf(event)) {
    case ReloadKey::None:
        return FALSE;
    case ReloadKey::Reload:
        if (!m_ownPages.isShown())
            return FALSE;
        if (!attemptNow())
            reload();
        break;
    case ReloadKey::Program:
        reload();
        break;
    }
    m_takenKeys.take(event);
    return TRUE;
}

void Recovery::onHung()
{
    // A page being closed has a limit of its own.
    if (m_isClosing())
        return;
    const char* uri = webkit_web_view_get_uri(m_view);
    logEvent(LogLevel::Warning, "hang", "the web process of " + logUrl(uri ? uri : "") + " gave no sign of life for 15 s; ending it");
    m_crashRecovery.expectEnd(WebProcessEnd::Hung);
    webkit_web_view_terminate_web_process(m_view);
}

} // namespace shell
