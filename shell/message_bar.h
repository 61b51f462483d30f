#pragma once
// A line at the top of a window's content, above the page, for what the program tells the cashier.

#include <string>

#include <gtk/gtk.h>

#include "shell/core/gref.h"

namespace shell {

/// Made on first use at the top of the content box; taken out when this goes. Main thread.
class MessageBar {
public:
    explicit MessageBar(GtkBox* contentBox);
    ~MessageBar();
    MessageBar(const MessageBar&) = delete;
    MessageBar& operator=(const MessageBar&) = delete;

    /// Shows the text (replacing what the bar said); a closable bar has a close button.
    void show(const std::string& text, GtkMessageType, bool isClosable);
    void hide();
    bool isShown() const;
    const std::string& text() const { return m_text; }

private:
    GtkBox* m_contentBox; // outlives this bar
    GRef<GtkWidget> m_bar;
    GtkWidget* m_label = nullptr;
    std::string m_text;
};

} // namespace shell
