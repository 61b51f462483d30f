#pragma once
// The program's own pages in a view (the offline page, the page that says the web process keeps ending), and
// telling their loads from the page's.

#include <string>

#include <webkit2/webkit2.h>

namespace shell {

/// Built before anything else that watches the view's loads, so that its handlers run first and the others can
/// ask whether a load is one of these pages. Main thread; lives no longer than the view.
class OwnPages {
public:
    explicit OwnPages(WebKitWebView*);
    ~OwnPages();
    OwnPages(const OwnPages&) = delete;
    OwnPages& operator=(const OwnPages&) = delete;

    /// Shows the page at the address it stands for: the view's URI, its history entry and a reload are that
    /// address's, while the document is an opaque-origin about:blank that can reach neither the app's storage nor
    /// its cookies.
    void show(const std::string& html, const std::string& uri);

    /// One of these pages is on its way (its load events are not the page's).
    bool isLoading() const { return m_state == State::Loading; }
    /// The view shows one of these pages.
    bool isShown() const { return m_state == State::Shown; }

private:
    void onLoadChanged(WebKitLoadEvent);

    enum class State { None,
        Loading,
        Shown };
    WebKitWebView* m_view;
    State m_state = State::None;
};

} // namespace shell
