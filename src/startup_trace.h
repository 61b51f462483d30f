#pragma once
// Start-up milestones for benchmark builds (BRENVO_STARTUP_TRACE). In every other build both functions are empty
// and the shipped binary prints nothing.
//
// Each milestone is one stderr line "startup-trace <name> <CLOCK_MONOTONIC in ns>", so that the benchmark runner
// can place it against the moment it spawned the process.

#include <gtk/gtk.h>

#if BRENVO_STARTUP_TRACE
#include <cstdio>
#include <ctime>
#include <webkit2/webkit2.h>
#endif

namespace app::startup_trace {

#if BRENVO_STARTUP_TRACE
// Addresses that tag our own signal handlers, so that each one disconnects itself after its first run.
inline char s_commitTag;
inline char s_frameTag;
#endif

inline void mark([[maybe_unused]] const char* milestone)
{
#if BRENVO_STARTUP_TRACE
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "startup-trace %s %lld\n", milestone, now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
#endif
}

/// Marks the first commit and the first draw after it of the web view that sits in the content box.
inline void watchWebview([[maybe_unused]] GtkBox* contentBox)
{
#if BRENVO_STARTUP_TRACE
    GList* children = gtk_container_get_children(GTK_CONTAINER(contentBox));
    for (GList* item = children; item; item = item->next) {
        if (!WEBKIT_IS_WEB_VIEW(item->data))
            continue;
        g_signal_connect(item->data, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) noexcept {
            if (event != WEBKIT_LOAD_COMMITTED)
                return;
            mark("first-commit");
            g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &s_commitTag);
            g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer) noexcept -> gboolean {
                mark("first-frame");
                g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &s_frameTag);
                return FALSE;
            }), &s_frameTag);
        }), &s_commitTag);
    }
    g_list_free(children);
#endif
}

} // namespace app::startup_trace
