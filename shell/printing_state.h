#pragma once
// The print state of one web view: its print requests, the bar with the question about silent printing, and the
// saved choice. Shared by the view's Printing and by each dialog or print still under way, which find it detached
// once the view is gone. Main thread.

#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/core/print_settings.h"
#include "shell/core/silent_print_gate.h"
#include "shell/taken_keys.h"

namespace shell {

struct PrintJob;

class PrintingState : public std::enable_shared_from_this<PrintingState> {
public:
    PrintingState(WebKitWebView*, GtkWindow*, GtkBox*, const std::optional<std::string>& dataDirectory, std::string appOrigin);
    void attach();
    void detach();
    void onJobFinished(PrintJob*);

private:
    gboolean onPrint(WebKitPrintOperation*);
    void onAnnouncement(WebKitJavascriptResult*);
    gboolean onKey(GdkEventKey*);
    void onBarResponse(int response);

    PrintJob* watch(WebKitPrintOperation*, PrintPlan, std::string savedPrinter);
    void runDialog(WebKitPrintOperation*);
    void keepChoice(WebKitPrintOperation*, DialogReason);
    std::optional<std::string> turnSilentOff();

    enum class Bar { Message, Question };
    void showBar(Bar, GtkMessageType, const std::string& text);
    void hideBar();
    void showNotKept(const std::string& error);

    WebKitWebView* m_view; // outlives this state's attachment
    GRef<GtkWindow> m_window;
    GtkBox* m_contentBox;
    GRef<GtkWidget> m_bar; // in the content box; held so that it can be taken out when the view goes
    GtkWidget* m_barText = nullptr;
    GtkWidget* m_yes = nullptr;
    GtkWidget* m_no = nullptr;
    std::optional<std::string> m_path;
    SilentPrintGate m_gate;
    std::string m_questionPrinter;
    bool m_isDialogRequested = false;
    bool m_isAttached = false;
    TakenKeys m_takenKeys;
};

} // namespace shell
