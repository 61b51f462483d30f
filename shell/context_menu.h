#pragma once
// The engine's context menu as the program offers it: the items of shell/menu_items.h, the saving items replaced by
// the program's own.

#include <functional>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

namespace shell {

/// Filters the view's context menus for as long as it lives: in the normal window the items that would open a new
/// window go, and the saving items call save with the address to save; in full screen only the editing items stay.
/// Main thread.
class ContextMenu {
public:
    using Save = std::function<void(const std::string& uri)>;
    ContextMenu(WebKitWebView*, GtkWindow*, Save);
    ~ContextMenu();
    ContextMenu(const ContextMenu&) = delete;
    ContextMenu& operator=(const ContextMenu&) = delete;

    /// What the program's saving items do.
    void save(const std::string& uri) const { m_save(uri); }

private:
    void onContextMenu(WebKitContextMenu*, WebKitHitTestResult*);

    WebKitWebView* m_view;
    GtkWindow* m_window;
    Save m_save;
    // The saving items find this through it; a menu still open when the view goes finds nothing.
    std::shared_ptr<ContextMenu*> m_self = std::make_shared<ContextMenu*>(this);
};

} // namespace shell
