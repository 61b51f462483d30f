#pragma once
// The one way out of a locked till: Ctrl+Shift+Q asks in a bar at the top of the window whether to close.

#include <functional>

#include <gtk/gtk.h>

#include "shell/core/gref.h"
#include "shell/taken_keys.h"

namespace shell {

/// Ctrl+Shift+Q in the window shows "Fechar o Brenvo?" with "Fechar" and "Cancelar"; "Fechar" calls close. The
/// shortcut's press and release never reach the page; every other key does. "Cancelar" and Escape give the keyboard
/// back to where it was. Main thread.
class CloseQuestion {
public:
    CloseQuestion(GtkWindow*, GtkBox* contentBox, std::function<void()> close);
    ~CloseQuestion();
    CloseQuestion(const CloseQuestion&) = delete;
    CloseQuestion& operator=(const CloseQuestion&) = delete;

private:
    gboolean onKey(GdkEventKey*);
    void ask();
    void onResponse(int response);

    GRef<GtkWindow> m_window;
    GtkBox* m_contentBox;
    std::function<void()> m_close;
    GRef<GtkWidget> m_bar;
    GtkWidget* m_cancel = nullptr;
    GRef<GtkWidget> m_focusBefore;
    TakenKeys m_takenKeys;
};

} // namespace shell
