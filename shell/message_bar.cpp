/*
 * Shows one message at a time in an info bar that is built by the first show() and reused by later
 * ones. Hiding leaves the widget and the stored text in place, so text() still gives the last
 * message while isShown() is false.
 */
#include "shell/message_bar.h"

#include "shell/main_thread.h"

#include <cassert>

namespace shell {

MessageBar::MessageBar(GtkBox* contentBox)
    : m_contentBox(contentBox)
{
    assert(isMainThread());
}

MessageBar::~MessageBar()
{
    // Without a show() there is no widget to take out.
    if (m_bar) {
        g_signal_handlers_disconnect_by_data(m_bar.get(), this);
        gtk_widget_destroy(m_bar.get());
    }
}

void MessageBar::show(const std::string& text, GtkMessageType type, bool isClosable)
{
    if (!m_bar) {
        m_bar = GRef<GtkWidget>::sink(gtk_info_bar_new());
        // A plain pointer is enough: the bar's content area owns the label, and m_bar keeps the
        // bar alive.
        m_label = gtk_label_new(nullptr);
        gtk_label_set_ellipsize(GTK_LABEL(m_label), PANGO_ELLIPSIZE_MIDDLE);
        gtk_label_set_xalign(GTK_LABEL(m_label), 0);
        // The cashier may want to copy a path from it.
        gtk_label_set_selectable(GTK_LABEL(m_label), TRUE);
        gtk_widget_set_can_focus(m_label, FALSE);
        gtk_widget_show(m_label);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(m_bar.get()))), m_label);
        // The close button arrives here as a response, as any other response would.
        g_signal_connect(m_bar.get(), "response", G_CALLBACK(+[](GtkInfoBar*, gint, gpointer self) noexcept {
            static_cast<MessageBar*>(self)->hide();
        }), this);
        gtk_box_pack_start(m_contentBox, m_bar.get(), FALSE, FALSE, 0);
        // Packing puts the bar last; moving it to position 0 puts it above the page.
        gtk_box_reorder_child(m_contentBox, m_bar.get(), 0);
    }
    m_text = text;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar.get()), type);
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    gtk_widget_set_tooltip_text(m_label, text.c_str());
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar.get()), isClosable);
    gtk_widget_show(m_bar.get());
}

void MessageBar::hide()
{
    if (m_bar)
        gtk_widget_hide(m_bar.get());
}

bool MessageBar::isShown() const
{
    return m_bar && gtk_widget_get_visible(m_bar.get());
}

} // namespace shell
