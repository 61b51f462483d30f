#include "shell/own_page.h"

#include "shell/core/main_thread.h"

#include <cassert>

namespace shell {

OwnPages::OwnPages(WebKitWebView* view)
    : m_view(view)
{
    assert(isMainThread());
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        static_cast<OwnPages*>(self)->onLoadChanged(event);
    }),
        this);
    // A load that failed while one of ours was on its way replaced ours.
    g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) noexcept -> gboolean {
        auto* pages = static_cast<OwnPages*>(self);
        if (pages->m_state == State::Loading)
            pages->m_state = State::None;
        return FALSE;
    }),
        this);
}

OwnPages::~OwnPages()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void OwnPages::show(const std::string& html, const std::string& uri)
{
    m_state = State::Loading;
    webkit_web_view_load_alternate_html(m_view, html.c_str(), uri.c_str(), nullptr);
}

void OwnPages::onLoadChanged(WebKitLoadEvent event)
{
    if (m_state == State::Loading) {
        if (event == WEBKIT_LOAD_COMMITTED)
            m_state = State::Shown;
        return;
    }
    // Anything that starts loading now replaces our page: an attempt, its button, the cashier going elsewhere.
    if (event == WEBKIT_LOAD_STARTED)
        m_state = State::None;
}

} // namespace shell
