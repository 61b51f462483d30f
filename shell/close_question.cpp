#include "shell/close_question.h"

#include "shell/core/main_thread.h"

#include <cassert>

namespace shell {

CloseQuestion::CloseQuestion(GtkWindow* window, GtkBox* contentBox, std::function<void()> close)
    : m_window(GRef<GtkWindow>::retain(window))
    , m_contentBox(contentBox)
    , m_close(std::move(close))
{
    assert(isMainThread());
    auto onKey = +[](GtkWidget*, GdkEventKey* event, gpointer self) noexcept -> gboolean {
        return static_cast<CloseQuestion*>(self)->onKey(event);
    };
    // On the window, so that the shortcut is seen before the focused web view gets the key.
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), this);
}

CloseQuestion::~CloseQuestion()
{
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    if (m_bar) {
        g_signal_handlers_disconnect_by_data(m_bar.get(), this);
        gtk_widget_destroy(m_bar.get());
    }
}

gboolean CloseQuestion::onKey(GdkEventKey* event)
{
    if (event->type == GDK_KEY_RELEASE)
        return m_takenKeys.takesRelease(event);
    if (!isControlShift(event, GDK_KEY_q))
        return FALSE;
    m_takenKeys.take(event);
    ask();
    return TRUE;
}

void CloseQuestion::ask()
{
    if (!m_bar) {
        m_bar = GRef<GtkWidget>::sink(gtk_info_bar_new());
        GtkWidget* text = gtk_label_new("Fechar o Brenvo?");
        gtk_label_set_xalign(GTK_LABEL(text), 0);
        gtk_widget_show(text);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(m_bar.get()))), text);
        gtk_info_bar_add_button(GTK_INFO_BAR(m_bar.get()), "Fechar", GTK_RESPONSE_ACCEPT);
        // The cancel response is also what Escape gives in the bar.
        m_cancel = gtk_info_bar_add_button(GTK_INFO_BAR(m_bar.get()), "Cancelar", GTK_RESPONSE_CANCEL);
        gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar.get()), GTK_MESSAGE_QUESTION);
        g_signal_connect(m_bar.get(), "response", G_CALLBACK(+[](GtkInfoBar*, gint response, gpointer self) noexcept {
            static_cast<CloseQuestion*>(self)->onResponse(response);
        }),
            this);
        gtk_box_pack_start(m_contentBox, m_bar.get(), FALSE, FALSE, 0);
        gtk_box_reorder_child(m_contentBox, m_bar.get(), 0);
    }
    if (!gtk_widget_get_visible(m_bar.get())) {
        GtkWidget* focus = gtk_window_get_focus(m_window.get());
        m_focusBefore = focus ? GRef<GtkWidget>::retain(focus) : GRef<GtkWidget>();
    }
    gtk_widget_show(m_bar.get());
    // The safe answer has the keyboard: Enter or Escape keeps the till open.
    gtk_widget_grab_focus(m_cancel);
}

void CloseQuestion::onResponse(int response)
{
    gtk_widget_hide(m_bar.get());
    if (response == GTK_RESPONSE_ACCEPT) {
        m_close();
        return;
    }
    // A barcode reader types into the page: the keyboard goes back there.
    if (m_focusBefore && gtk_widget_get_toplevel(m_focusBefore.get()) == GTK_WIDGET(m_window.get()))
        gtk_widget_grab_focus(m_focusBefore.get());
    m_focusBefore = {};
}

} // namespace shell
