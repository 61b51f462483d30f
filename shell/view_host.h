#pragma once
// What a web view needs of the window it sits in; the window implements it, so the view never names the window.

#include <string>

#include <gtk/gtk.h>

#include "shell/core/window_event.h"

namespace shell {

class WebView;

class ViewHost {
public:
    virtual const std::string& label() const = 0;
    virtual GtkWindow* gtkWindow() const = 0;
    virtual GtkBox* contentBox() const = 0;
    /// Presses near the edges of an undecorated window start a resize, on this widget too; and no longer.
    virtual void addEdgeResizeHandlers(GtkWidget*) = 0;
    virtual void removeEdgeResizeHandlers(GtkWidget*) = 0;
    virtual void raise(const WindowEvent&) = 0;
    /// From a view whose page agreed to close: the window may disappear while the page unloads.
    virtual void onPageLeaving(WebView&) = 0;
    /// From a view whose page is closed (see WebView::close); the window goes once all of them are.
    virtual void onPageClosed(WebView&) = 0;
    /// Drops a web view whose widget is gone (the page closed it); from inside the view's own signal handler too.
    virtual void dropWebView(WebView&) = 0;

protected:
    ~ViewHost() = default;
};

} // namespace shell
