#pragma once
// A one-line message at the top of a window's content, closed by the cashier: what the program did on its own (where a
// saved file went, or why it was not saved). Any part of the window may show its messages in one.

#include <string>

#include <gtk/gtk.h>

#include "shell/core/gref.h"

namespace shell {

/// Made hidden; shown by show(), hidden by its close button or by the next message; a message that lasts as long as
/// what it tells (showUntilHidden) has no close button and goes with hide(). Main thread.
class NoticeBar {
public:
    explicit NoticeBar(GtkBox* contentBox);
    ~NoticeBar();
    NoticeBar(const NoticeBar&) = delete;
    NoticeBar& operator=(const NoticeBar&) = delete;

    void show(GtkMessageType, const std::string& text);
    void showUntilHidden(GtkMessageType, const std::string& text);
    /// Hides the bar when it still says that text.
    void hide(const std::string& text);

private:
    GRef<GtkWidget> m_bar; // in the content box; held so that it can be taken out when its owner goes
    GtkWidget* m_text = nullptr;
    std::string m_shown;
};

} // namespace shell
