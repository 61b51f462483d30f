#pragma once
// The print state of one web view: its print requests, the bar with the question about silent printing and with what
// stops a receipt, the saved choice, and the readings of the saved printer's queue. Shared by the view's Printing and
// by each dialog or print still under way, which find it detached once the view is gone. Main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/core/print_settings.h"
#include "shell/core/receipt_watch.h"
#include "shell/core/silent_print_gate.h"
#include "shell/print_worker.h"
#include "shell/roll_printing.h"
#include "shell/taken_keys.h"

namespace shell {

struct PrintJob;
struct GtkPrintChoice;

// A reading of the saved queue while receipts go to it, or one for the printer's name alone.
enum ReadingTag { kWatchReading,
    kNameReading };

class PrintingState : public std::enable_shared_from_this<PrintingState> {
public:
    PrintingState(WebKitWebView*, GtkWindow*, GtkBox*, const std::optional<std::string>& dataDirectory, std::string appOrigin);
    void attach();
    void detach();
    void onJobFinished(PrintJob*);

private:
    gboolean onPrint(WebKitPrintOperation*);
    gboolean printSilently(WebKitPrintOperation*, const SavedPrintChoice&, const GtkPrintChoice&);
    gboolean onScriptDialog(WebKitScriptDialog*);
    gboolean onKey(GdkEventKey*);
    void onBarResponse(int response);

    PrintJob* watch(WebKitPrintOperation*, PrintPlan, std::string savedPrinter);
    void runDialog(WebKitPrintOperation*);
    void runDialogSoon(GRef<WebKitPrintOperation>);
    void onSilentFailure(const std::string& printer, bool isNotFound, const std::string& message, GRef<WebKitPrintOperation>);
    void onRollDone(const std::string& printer, RollOutcome);
    void keepChoice(WebKitPrintOperation*, DialogReason);
    std::optional<std::string> turnSilentOff();

    // The saved printer's state, read from CUPS while receipts go to it.
    PrintWorker& worker();
    void followReceipt(const std::string& queue);
    void readQueue(const std::string& queue, ReadingTag);
    void onReading(const std::string& queue, ReadingTag, const QueueReading&);
    void onNotice(const ReceiptWatch::Notice&);
    std::string nameOf(const std::string& queue) const;
    void askQuestion(const std::string& queue);

    enum class Bar {
        Message,      // what the program says about the choice, the dialog, a failure
        Question,     // the question about silent printing
        PrinterState, // what stops receipts now: goes once the printer is ready
        Ended,        // a receipt that ended unprinted: stays until the cashier closes it
    };
    void showBar(Bar, GtkMessageType, const std::string& text);
    void hideBar();
    bool isBarShowing(Bar) const;
    void showNotKept(const std::string& error);

    WebKitWebView* m_view; // outlives this state's attachment
    GRef<GtkWindow> m_window;
    GtkBox* m_contentBox;
    GRef<GtkWidget> m_bar; // in the content box; held so that it can be taken out when the view goes
    GtkWidget* m_barText = nullptr;
    GtkWidget* m_yes = nullptr;
    GtkWidget* m_no = nullptr;
    Bar m_barKind = Bar::Message;
    std::optional<std::string> m_path;
    SilentPrintGate m_gate;
    std::string m_announcementToken; // the announcement's prompt message; empty: nothing is announced
    std::string m_questionPrinter;
    std::optional<std::string> m_pendingQuestion; // the queue whose name is being read for the question
    bool m_isDialogRequested = false;
    bool m_isAttached = false;
    TakenKeys m_takenKeys;

    std::unique_ptr<PrintWorker> m_worker; // made with the first silent print or question; stopped with the view
    std::unique_ptr<RollPrinting> m_rollPrinting;
    std::optional<ReceiptWatch> m_watch;
    GRef<WebKitPrintOperation> m_lastReceipt; // the last silent receipt handed over, for the dialog if CUPS refused it
    bool m_isReading = false;
    guint m_nextReading = 0;
    std::map<std::string, std::string> m_names; // queue -> the description CUPS gave it
};

} // namespace shell
