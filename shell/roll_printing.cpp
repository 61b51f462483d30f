/*
 * Takes one receipt through a chain of steps, each started by the end of the one before: print()
 * has the engine draw into a PDF, onDrawn() has the worker cut it, onCut() looks for the saved
 * printer, send() hands the page to it and finish() reports. Between threads and main loop turns a
 * step carries the receipt's id and a weak pointer to m_self instead of raw pointers, so an answer
 * that comes after the receipt or the whole object has gone finds nothing and does nothing.
 */
#include "shell/roll_printing.h"

#include "shell/core/main_thread.h"
#include "shell/cups_reader.h"
#include "shell/print_worker.h"
#include "shell/roll_receipt.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cassert>

namespace shell {

namespace {

// How long GTK's printer backends may take to list the saved printer before it counts as missing.
constexpr guint kPrinterSearchSeconds = 20;

using PaperSizePtr = std::unique_ptr<GtkPaperSize, GFree<gtk_paper_size_free>>;

// The page setup's paper as it is printed (its orientation applied), with its margins.
Paper paperOf(GtkPageSetup* setup)
{
    return Paper {
        gtk_page_setup_get_paper_width(setup, GTK_UNIT_MM),
        gtk_page_setup_get_paper_height(setup, GTK_UNIT_MM),
        gtk_page_setup_get_top_margin(setup, GTK_UNIT_MM),
        gtk_page_setup_get_bottom_margin(setup, GTK_UNIT_MM),
        gtk_page_setup_get_left_margin(setup, GTK_UNIT_MM),
        gtk_page_setup_get_right_margin(setup, GTK_UNIT_MM),
    };
}

GRef<GtkPageSetup> pageSetupFor(const Paper& paper, GtkUnit unit)
{
    auto setup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new());
    PaperSizePtr size(gtk_paper_size_new_custom("brenvo-roll", "Bobina", paper.width, paper.height, unit));
    // Portrait keeps width and height as they were given; in landscape GTK would swap them and the
    // receipt would lie across the roll.
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_paper_size(setup.get(), size.get());
    gtk_page_setup_set_top_margin(setup.get(), paper.top, unit);
    gtk_page_setup_set_bottom_margin(setup.get(), paper.bottom, unit);
    gtk_page_setup_set_left_margin(setup.get(), paper.left, unit);
    gtk_page_setup_set_right_margin(setup.get(), paper.right, unit);
    return setup;
}

// GTK's file printer, by the name its backend gives it in the user's language.
const char* filePrinterName()
{
    return g_dgettext("gtk30", "Print to File");
}

} // namespace

// One receipt's state, from print() until finish() takes it off m_receipts. The signal handlers
// and the search timer hold it as a raw pointer, so they have to be gone before it is freed.
struct RollPrinting::Receipt {
    RollPrinting* owner = nullptr;
    unsigned id = 0;
    GRef<WebKitPrintOperation> operation;
    GRef<GtkPrintSettings> settings; // the saved ones, for the printer
    GRef<GtkPageSetup> pageSetup;
    Paper roll;
    std::string drawnPdf;
    std::string receiptPdf;
    OnDone onDone;
    // The first failure the engine reported, kept here until "finished" comes and onDrawn() can
    // pass it on.
    GErrorPtr drawError;
    // Set once the "finished" handler has disconnected both handlers; until then the destructor
    // has to do it.
    bool isDrawn = false;
    // 0 while no timer is pending, because removing a source that has already ended makes GLib
    // complain.
    guint searchTimeout = 0;
    // Set by send(). It leads from GTK's answer back to the receipt.
    GRef<GtkPrintJob> job;
};

namespace {

// What a search for the saved printer among GTK's printers needs; GTK frees it when the search ends.
struct PrinterSearch {
    std::weak_ptr<RollPrinting*> owner;
    unsigned id = 0;
    std::string name;
    // Tells the end of the search whether it stopped at a match or ran out of printers.
    bool isFound = false;
};

} // namespace

bool isRollPageSetup(GtkPageSetup* setup)
{
    return setup && isRollPaper(paperOf(setup));
}

RollPrinting::RollPrinting(PrintWorker& worker)
    : m_worker(worker)
{
    // Readable by the user alone: a receipt holds what the customer bought. Without it, roll paper prints as other
    // paper does.
    if (GCharPtr directory(g_dir_make_tmp("brenvo-recibos-XXXXXX", nullptr)); directory)
        m_directory = directory.get();
}

// Receipts still under way are dropped without a call to their onDone. Their files are deleted
// before the folder, since g_rmdir removes only an empty one.
RollPrinting::~RollPrinting()
{
    for (const std::unique_ptr<Receipt>& receipt : m_receipts) {
        if (!receipt->isDrawn)
            g_signal_handlers_disconnect_by_data(receipt->operation.get(), receipt.get());
        if (receipt->searchTimeout)
            g_source_remove(receipt->searchTimeout);
        g_remove(receipt->drawnPdf.c_str());
        g_remove(receipt->receiptPdf.c_str());
    }
    if (m_directory)
        g_rmdir(m_directory->c_str());
}

// Null once the receipt is finished, which is how late answers are recognised: an id comes from a
// running count, not from a place in the list.
RollPrinting::Receipt* RollPrinting::find(unsigned id)
{
    auto it = std::find_if(m_receipts.begin(), m_receipts.end(), [&](const auto& receipt) { return receipt->id == id; });
    return it == m_receipts.end() ? nullptr : it->get();
}

// When this returns false, onDone is never called and the operation is left as it came. Otherwise
// the operation is changed to draw into the file, and the answer comes later through finish().
bool RollPrinting::print(WebKitPrintOperation* operation, GtkPrintSettings* saved, GtkPageSetup* savedPageSetup, OnDone onDone)
{
    assert(isMainThread());
    if (!m_directory)
        return false;
    auto owned = std::make_unique<Receipt>();
    Receipt* receipt = owned.get();
    receipt->owner = this;
    receipt->id = ++m_count;
    receipt->operation = GRef<WebKitPrintOperation>::retain(operation);
    receipt->settings = GRef<GtkPrintSettings>::adopt(gtk_print_settings_copy(saved));
    receipt->pageSetup = GRef<GtkPageSetup>::adopt(gtk_page_setup_copy(savedPageSetup));
    receipt->roll = paperOf(savedPageSetup);
    receipt->drawnPdf = *m_directory + "/recibo-" + std::to_string(receipt->id) + "-desenho.pdf";
    receipt->receiptPdf = *m_directory + "/recibo-" + std::to_string(receipt->id) + ".pdf";
    receipt->onDone = std::move(onDone);
    m_receipts.push_back(std::move(owned));

    // The drawing: into the file, one copy, at the scale that makes it 100 % on the roll.
    const RollDrawing drawing = rollDrawing(receipt->roll);
    // A second copy, because the changes below are for the drawing alone; the job in send() uses
    // the untouched one in the receipt.
    auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_settings_copy(saved));
    GCharPtr uri(g_filename_to_uri(receipt->drawnPdf.c_str(), nullptr, nullptr));
    gtk_print_settings_set_printer(settings.get(), filePrinterName());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_scale(settings.get(), drawing.scalePercent);
    // The saved number of copies belongs to the final job. With 2 saved, the receipt is drawn once
    // and the job asks for 2; drawing 2 as well could double them.
    gtk_print_settings_set_n_copies(settings.get(), 1);
    gtk_print_settings_set_number_up(settings.get(), 1);
    // A page range left in the saved settings would cut pieces out of the receipt.
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_ALL);
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, pageSetupFor(drawing.paper, GTK_UNIT_MM).get());

    // Nothing is finished here, since WebKit emits "finished" after "failed" too. The error is
    // copied because the signal's own lasts only as long as the emission.
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) noexcept {
        auto* receipt = static_cast<Receipt*>(data);
        if (!receipt->drawError)
            receipt->drawError.reset(g_error_copy(error));
    }),
        receipt);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) noexcept {
        auto* receipt = static_cast<Receipt*>(data);
        g_signal_handlers_disconnect_by_data(operation, data);
        receipt->isDrawn = true;
        // From the main loop: the engine may say it from within the print call.
        runOnMainThread([owner = std::weak_ptr<RollPrinting*>(receipt->owner->m_self), id = receipt->id] {
            if (auto self = owner.lock())
                (*self)->onDrawn(id);
        });
    }),
        receipt);
    // Comes after both handlers are connected and the receipt is in the list, because the signals
    // may arrive during this very call.
    webkit_print_operation_print(operation);
    return true;
}

// The worker's task gets copies of the paths and the roll, so it never reads a Receipt that the
// main thread may free meanwhile. The weak pointer is locked only back on the main thread.
void RollPrinting::onDrawn(unsigned id)
{
    Receipt* receipt = find(id);
    if (!receipt)
        return;
    if (receipt->drawError) {
        const std::string message = receipt->drawError->message;
        finish(receipt, message);
        return;
    }
    // Cut on the worker: reading and writing the PDFs takes a while for a long receipt.
    m_worker.post([owner = std::weak_ptr<RollPrinting*>(m_self), id, drawn = receipt->drawnPdf, out = receipt->receiptPdf,
                      roll = receipt->roll](CupsReader&) {
        std::variant<RollReceipt, std::string> cut = cutRollReceipt(drawn, out, roll);
        runOnMainThread([owner, id, cut = std::move(cut)] {
            if (auto self = owner.lock())
                (*self)->onCut(id, cut);
        });
    });
}

void RollPrinting::onCut(unsigned id, const std::variant<RollReceipt, std::string>& cut)
{
    Receipt* receipt = find(id);
    if (!receipt)
        return;
    // The drawing has served its purpose whether the cut worked or not.
    g_remove(receipt->drawnPdf.c_str());
    if (const std::string* error = std::get_if<std::string>(&cut)) {
        finish(receipt, *error);
        return;
    }
    const auto& page = std::get<RollReceipt>(cut);
    // The receipt's page, as long as it is, with its margins already in it.
    receipt->pageSetup = pageSetupFor(Paper { page.widthPt, page.heightPt }, GTK_UNIT_POINTS);

    // The settings may name no printer, and a std::string cannot be built from null.
    const char* name = gtk_print_settings_get_printer(receipt->settings.get());
    auto search = std::make_unique<PrinterSearch>(PrinterSearch { m_self, id, name ? name : "" });
    // Started before the search, so that a printer found straight away already has a timer for
    // send() to stop. It covers a backend that never ends its listing.
    receipt->searchTimeout = g_timeout_add_seconds(
        kPrinterSearchSeconds, +[](gpointer data) noexcept -> gboolean {
            auto* receipt = static_cast<Receipt*>(data);
            // Cleared before finish(), which would otherwise remove a source that ends by itself
            // with G_SOURCE_REMOVE.
            receipt->searchTimeout = 0;
            receipt->owner->finish(receipt, "Printer not found", true);
            return G_SOURCE_REMOVE;
        },
        receipt);
    // Does not wait for the backends (the last argument), so printers may be reported long after
    // onCut() has returned. Returning TRUE from the first function ends the search.
    gtk_enumerate_printers(
        +[](GtkPrinter* printer, gpointer data) noexcept -> gboolean {
            auto* search = static_cast<PrinterSearch*>(data);
            if (search->name != gtk_printer_get_name(printer))
                return FALSE;
            search->isFound = true;
            if (auto self = search->owner.lock(); self) {
                // The timer may have given the receipt up already; then there is nothing to send.
                if (Receipt* receipt = (*self)->find(search->id))
                    (*self)->send(receipt, printer);
            }
            return TRUE;
        },
        search.release(),
        +[](gpointer data) noexcept {
            // Takes the search back from GTK and frees it on each way out. If no name matched, the
            // receipt fails here without waiting for the timer.
            std::unique_ptr<PrinterSearch> search(static_cast<PrinterSearch*>(data));
            if (search->isFound)
                return;
            if (auto self = search->owner.lock(); self) {
                if (Receipt* receipt = (*self)->find(search->id); receipt && !receipt->job)
                    (*self)->finish(receipt, "Printer not found", true);
            }
        },
        FALSE);
}

// Hands the cut PDF to the printer as it is. On failure the receipt is finished, and so freed,
// before this returns.
void RollPrinting::send(Receipt* receipt, GtkPrinter* printer)
{
    if (receipt->searchTimeout) {
        g_source_remove(receipt->searchTimeout);
        receipt->searchTimeout = 0;
    }
    receipt->job = GRef<GtkPrintJob>::adopt(gtk_print_job_new("Recibo", printer, receipt->settings.get(), receipt->pageSetup.get()));
    GError* raw = nullptr;
    if (!gtk_print_job_set_source_file(receipt->job.get(), receipt->receiptPdf.c_str(), &raw)) {
        GErrorPtr error(raw);
        finish(receipt, error->message);
        return;
    }
    // On the heap because GTK carries a single pointer; destroyOwned frees it when GTK lets go of
    // it, even if this object is gone by then.
    auto owner = std::make_unique<std::weak_ptr<RollPrinting*>>(m_self);
    gtk_print_job_send(
        receipt->job.get(),
        +[](GtkPrintJob* job, gpointer data, const GError* error) noexcept {
            auto* owner = static_cast<std::weak_ptr<RollPrinting*>*>(data);
            auto self = owner->lock();
            if (!self)
                return;
            // Found by its job: the receipt holds a reference to it, so no other job can have the
            // same address meanwhile.
            for (const std::unique_ptr<Receipt>& receipt : (*self)->m_receipts) {
                if (receipt->job.get() != job)
                    continue;
                (*self)->finish(receipt.get(), error ? std::optional<std::string>(error->message) : std::nullopt);
                // finish() has just removed the element the loop stands on, so the loop must not
                // go on.
                return;
            }
        },
        owner.release(), destroyOwned<std::weak_ptr<RollPrinting*>>);
}

// The one way out for a receipt that print() accepted, good or bad. It frees the receipt, so
// callers must not use the pointer afterwards.
void RollPrinting::finish(Receipt* receipt, std::optional<std::string> error, bool isPrinterMissing)
{
    if (receipt->searchTimeout)
        g_source_remove(receipt->searchTimeout);
    g_remove(receipt->drawnPdf.c_str());
    // Not earlier, because GTK reads this file while it sends the job.
    g_remove(receipt->receiptPdf.c_str());
    // What the caller needs is moved out before the receipt is freed two lines below.
    RollOutcome outcome { std::move(receipt->operation), std::move(error), isPrinterMissing };
    OnDone onDone = std::move(receipt->onDone);
    m_receipts.remove_if([&](const std::unique_ptr<Receipt>& owned) { return owned.get() == receipt; });
    // Last, with the receipt off the list, so that onDone may call print() again.
    onDone(std::move(outcome));
}

} // namespace shell
