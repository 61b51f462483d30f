#pragma once
// A silent receipt on roll paper: the engine draws it into a file of the program's own, on long pages of the roll's
// width (shell/core/roll_paper.h), the print worker cuts that into one page as long as the receipt, and GTK sends the
// page to the saved printer with the saved settings, as it sends the engine's own prints.

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include "shell/core/gref.h"
#include "shell/core/roll_paper.h"
#include "shell/roll_receipt.h"

namespace shell {

class PrintWorker;

/// Whether the page setup's paper is a roll (80 mm wide or less).
bool isRollPageSetup(GtkPageSetup*);

/// How a roll receipt went.
struct RollOutcome {
    GRef<WebKitPrintOperation> operation; // the page's request, for the dialog after a failure
    std::optional<std::string> error;     // why the receipt did not go out; none: handed to the printer
    bool isPrinterMissing = false;        // the saved printer is not there
};

/// Main thread. Its receipts under way end with it, unsent.
class RollPrinting {
public:
    using OnDone = std::function<void(RollOutcome)>;

    /// The drawings go into a private folder made for them, removed with this.
    explicit RollPrinting(PrintWorker&);
    ~RollPrinting();
    RollPrinting(const RollPrinting&) = delete;
    RollPrinting& operator=(const RollPrinting&) = delete;

    /// In the engine's "print" handler, while the page waits: the engine draws the page as it is now. onDone comes
    /// once the receipt is handed to the printer, or has failed. False when the drawing could not even start (no
    /// folder for it): the caller prints as it would on other paper.
    bool print(WebKitPrintOperation*, GtkPrintSettings* saved, GtkPageSetup* savedPageSetup, OnDone);

    struct Receipt;

private:
    Receipt* find(unsigned id);
    void onDrawn(unsigned id);
    void onCut(unsigned id, const std::variant<RollReceipt, std::string>&);
    void send(Receipt*, GtkPrinter*);
    void finish(Receipt*, std::optional<std::string> error, bool isPrinterMissing = false);

    PrintWorker& m_worker;
    std::optional<std::string> m_directory;
    unsigned m_count = 0;
    std::list<std::unique_ptr<Receipt>> m_receipts;
    std::shared_ptr<RollPrinting*> m_self = std::make_shared<RollPrinting*>(this); // for the worker's answers
};

} // namespace shell
