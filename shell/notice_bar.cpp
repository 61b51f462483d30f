#include "shell/notice_bar.h"

#include "shell/core/main_thread.h"

#include <cassert>

namespace shell {

NoticeBar::NoticeBar(GtkBox* contentBox)
{
    assert(isMainThread());
    m_bar = GRef<GtkWidget>::sink(gtk_info_bar_new());
    m_text = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(m_text), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(m_text), 0);
    gtk_widget_show(m_text);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(m_bar.get()))), m_text);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar.get()), TRUE);
    g_signal_connect(m_bar.get(), "response", G_CALLBACK(+[](GtkInfoBar* bar, gint, gpointer) noexcept {
        gtk_widget_hide(GTK_WIDGET(bar));
    }),
        nullptr);
    // Hidden until there is something to say, also when the window shows all its widgets.
    gtk_widget_set_no_show_all(m_bar.get(), TRUE);
    gtk_box_pack_start(contentBox, m_bar.get(), FALSE, FALSE, 0);
    gtk_box_reorder_child(contentBox, m_bar.get(), 0);
}

NoticeBar::~NoticeBar()
{
    // The window may outlive the owner (the page can close its view): the bar goes with the owner.
    gtk_widget_destroy(m_bar.get());
}

void NoticeBar::show(GtkMessageType type, const std::string& text)
{
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar.get()), TRUE);
    m_shown = text;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar.get()), type);
    gtk_label_set_text(GTK_LABEL(m_text), text.c_str());
    // A long path is cut in the middle; the whole of it shows on hovering.
    gtk_widget_set_tooltip_text(m_text, text.c_str());
    gtk_widget_show(m_bar.get());
}

void NoticeBar::showUntilHidden(GtkMessageType type, const std::string& text)
{
    show(type, text);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar.get()), FALSE);
}

void NoticeBar::hide(const std::string& text)
{
    if (m_shown == text)
        gtk_widget_hide(m_bar.get());
}

} // namespace shell
