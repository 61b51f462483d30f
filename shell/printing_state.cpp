#include "shell/printing_state.h"

#include "bridge/invoke_key.h"
#include "shell/core/gref.h"
#include "shell/core/log.h"
#include "shell/core/main_thread.h"
#include "shell/core/print_scripts.h"
#include "shell/core/print_settings.h"
#include "shell/core/silent_print_gate.h"
#include "shell/cups_reader.h"
#include "shell/print_worker.h"
#include "shell/roll_printing.h"

#include <cassert>
#include <memory>

namespace shell {

struct GtkPrintChoice {
    GRef<GtkPrintSettings> settings;
    GRef<GtkPageSetup> pageSetup;
};

namespace {

using KeyFilePtr = std::unique_ptr<GKeyFile, GFree<g_key_file_unref>>;

using UserScriptPtr = std::unique_ptr<WebKitUserScript, GFree<webkit_user_script_unref>>;

// A file that names a printer may still hold values that GTK refuses; it is then ignored like a damaged one.
std::optional<GtkPrintChoice> gtkPrintChoice(const std::string& text)
{
    KeyFilePtr file(g_key_file_new());
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    auto settings = GRef<GtkPrintSettings>::adopt(gtk_print_settings_new_from_key_file(file.get(), kPrintSettingsGroup, nullptr));
    auto pageSetup = GRef<GtkPageSetup>::adopt(gtk_page_setup_new_from_key_file(file.get(), kPageSetupGroup, nullptr));
    if (!settings || !pageSetup)
        return std::nullopt;
    return GtkPrintChoice { std::move(settings), std::move(pageSetup) };
}

// A choice made in the dialog is kept asking: only the cashier's "Sim" turns silent printing on.
std::string choiceText(GtkPrintSettings* settings, GtkPageSetup* pageSetup)
{
    KeyFilePtr file(g_key_file_new());
    gtk_print_settings_to_key_file(settings, file.get(), kPrintSettingsGroup);
    gtk_page_setup_to_key_file(pageSetup, file.get(), kPageSetupGroup);
    gsize length = 0;
    GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    return withSilent(std::string_view(data.get(), length), false).value_or(std::string());
}

// The line above the dialog when the saved printer did not take the receipt.
std::string failureLine(const std::string& printer, bool isNotFound, const std::string& message)
{
    const std::string named = "A impressora “" + printer + "”";
    if (isNotFound)
        return named + " não foi encontrada. Escolha outra impressora para o recibo.";
    return named + " recusou o recibo (" + message + "). Escolha a impressora de novo.";
}

bool isPrinterNotFound(const GError& error)
{
    return g_error_matches(&error, WEBKIT_PRINT_ERROR, WEBKIT_PRINT_ERROR_PRINTER_NOT_FOUND);
}

// The saved queue is read this often while receipts go to it.
constexpr guint kReadingIntervalMs = 1000;

void logPrintFailure(const std::string& what, const GError& error)
{
    logEvent(LogLevel::Warning, "print-failed", what + ": " + error.message);
}

} // namespace

// One print request from the page, watched until the engine says how it ended. The operation owns it: a print
// operation whose dialog is cancelled just goes away, without "finished", and the job goes with it.
struct PrintJob {
    std::weak_ptr<PrintingState> owner;
    WebKitPrintOperation* operation = nullptr;
    GRef<WebKitPrintOperation> keptAlive; // prints that this program starts itself, until they end
    PrintPlan plan;
    std::string savedPrinter; // the silent print's printer
    GErrorPtr error;          // from "failed"
    bool isFinished = false;
    bool isInHandler = false; // the outcome is waited for where the print was started
};

namespace {

constexpr const char* kPrintJobKey = "brenvo-print-job";

void endJob(PrintJob* job)
{
    WebKitPrintOperation* operation = job->operation;
    g_signal_handlers_disconnect_by_data(operation, job);
    // The job may hold the last reference to its operation: it is let go of once the job is gone.
    GRef<WebKitPrintOperation> kept = std::move(job->keptAlive);
    g_object_set_data(G_OBJECT(operation), kPrintJobKey, nullptr);
}

} // namespace

PrintingState::PrintingState(WebKitWebView* view, GtkWindow* window, GtkBox* contentBox, const std::optional<std::string>& dataDirectory, std::string appOrigin)
    : m_view(view)
    , m_window(GRef<GtkWindow>::retain(window))
    , m_contentBox(contentBox)
    , m_gate(std::move(appOrigin))
    , m_announcementToken(bridge::makeInvokeKey().value_or(""))
{
    if (dataDirectory)
        m_path = *dataDirectory + "/" + std::string(kPrintSettingsFileName);
}

void PrintingState::attach()
{
    m_isAttached = true;
    g_signal_connect(m_view, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* operation, gpointer self) noexcept -> gboolean {
        return static_cast<PrintingState*>(self)->onPrint(operation);
    }),
        this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
        if (event == WEBKIT_LOAD_COMMITTED)
            static_cast<PrintingState*>(self)->m_gate.onNavigated();
    }),
        this);

    // The top page's print requests announce themselves, heard in a script world of the program's own. Without a
    // token (no random source) nothing is ever announced: every print gets the dialog.
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(m_view);
    g_signal_connect(m_view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) noexcept -> gboolean {
        return static_cast<PrintingState*>(self)->onScriptDialog(dialog);
    }),
        this);
    UserScriptPtr request(webkit_user_script_new(printRequestScript().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, request.get());
    // Without a token the announcement's prompt would be an empty question on the cashier's screen.
    if (!m_announcementToken.empty()) {
        UserScriptPtr announcement(webkit_user_script_new_for_world(printAnnouncementScript(m_announcementToken).c_str(),
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kPrintScriptWorld, nullptr, nullptr));
        webkit_user_content_manager_add_script(manager, announcement.get());
    }

    auto onKey = +[](GtkWidget*, GdkEventKey* event, gpointer self) noexcept -> gboolean {
        return static_cast<PrintingState*>(self)->onKey(event);
    };
    // Connected on the window, so the shortcut is seen before the focused web view gets the key.
    g_signal_connect(m_window.get(), "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(m_window.get(), "key-release-event", G_CALLBACK(onKey), this);
}

void PrintingState::detach()
{
    m_isAttached = false;
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    if (m_nextReading)
        g_source_remove(m_nextReading);
    m_nextReading = 0;
    // Roll receipts not handed over yet go with the view; the worker's thread ends here, not with the last dialog.
    m_rollPrinting.reset();
    m_worker.reset();
    m_lastReceipt = {};
    // The window may outlive the view (the page can close it): a question left there would answer nobody.
    if (m_bar) {
        g_signal_handlers_disconnect_by_data(m_bar.get(), this);
        gtk_widget_destroy(m_bar.get());
    }
    m_bar = {};
}

gboolean PrintingState::onKey(GdkEventKey* event)
{
    if (event->type == GDK_KEY_RELEASE)
        return m_takenKeys.takesRelease(event);
    if (!isControlShift(event, GDK_KEY_p))
        return FALSE;
    m_takenKeys.take(event);
    m_isDialogRequested = true;
    if (std::optional<std::string> error = turnSilentOff())
        showNotKept(*error);
    else
        showBar(Bar::Message, GTK_MESSAGE_INFO, "A próxima impressão vai abrir a janela de impressão para escolher a impressora.");
    return TRUE;
}

// Until the dialog has been used again, a restart must not go back to printing silently either.
std::optional<std::string> PrintingState::turnSilentOff()
{
    if (!m_path)
        return std::nullopt;
    std::optional<std::string> text = loadPrintSettings(*m_path);
    std::optional<SavedPrintChoice> saved = text ? readSavedPrintChoice(*text) : std::nullopt;
    if (!saved || !saved->isSilent)
        return std::nullopt;
    std::optional<std::string> updated = withSilent(*text, false);
    return updated ? storePrintSettings(*m_path, *updated) : std::nullopt;
}

// The announcement: a prompt from the program's script world with the token, answered at once and never shown. The
// page waits in it, so the program has it before the print request that follows.
gboolean PrintingState::onScriptDialog(WebKitScriptDialog* dialog)
{
    if (m_announcementToken.empty() || webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT
        || webkit_script_dialog_get_message(dialog) != m_announcementToken)
        return FALSE;
    const char* origin = webkit_script_dialog_prompt_get_default_text(dialog);
    m_gate.onAnnounced(origin ? origin : "", g_get_monotonic_time());
    return TRUE;
}

gboolean PrintingState::onPrint(WebKitPrintOperation* operation)
{
    assert(isMainThread());
    const char* uri = webkit_web_view_get_uri(m_view);
    const PrintSource source = m_gate.takeRequest(uri ? uri : "", g_get_monotonic_time());
    std::optional<std::string> text = m_path ? loadPrintSettings(*m_path) : std::nullopt;
    std::optional<SavedPrintChoice> saved = text ? readSavedPrintChoice(*text) : std::nullopt;
    std::optional<GtkPrintChoice> choice = saved ? gtkPrintChoice(*text) : std::nullopt;
    if (!choice)
        saved.reset();
    if (choice) {
        webkit_print_operation_set_print_settings(operation, choice->settings.get());
        webkit_print_operation_set_page_setup(operation, choice->pageSetup.get());
    }
    PrintPlan plan = planPrint(saved, m_isDialogRequested);
    if (source == PrintSource::Other) {
        plan = { PrintRoute::Dialog, DialogReason::OtherPage };
    } else if (plan.route == PrintRoute::Silent && !m_gate.tryStartJob(g_get_monotonic_time())) {
        plan = { PrintRoute::Dialog, DialogReason::TooMany };
        showBar(Bar::Message, GTK_MESSAGE_INFO, "Muitos recibos em poucos segundos: confirme este na janela de impressão.");
        watch(operation, plan, {});
        return FALSE;
    }
    if (plan.route == PrintRoute::Dialog) {
        hideBar();
        // The engine's own dialog, preselected with the saved choice: it prints the frame that asked.
        watch(operation, plan, {});
        return FALSE;
    }
    return printSilently(operation, *saved, *choice);
}

// Straight to the printer. The engine prints the whole page here, frames included; the page goes on at once, and
// what stops the receipt is read from CUPS meanwhile.
gboolean PrintingState::printSilently(WebKitPrintOperation* operation, const SavedPrintChoice& saved, const GtkPrintChoice& choice)
{
    followReceipt(saved.printer);
    if (isRollPageSetup(choice.pageSetup.get())) {
        if (!m_rollPrinting)
            m_rollPrinting = std::make_unique<RollPrinting>(worker());
        auto onDone = [weak = weak_from_this(), printer = saved.printer](RollOutcome outcome) {
            if (auto self = weak.lock(); self && self->m_isAttached)
                self->onRollDone(printer, std::move(outcome));
        };
        if (m_rollPrinting->print(operation, choice.settings.get(), choice.pageSetup.get(), std::move(onDone)))
            return TRUE;
    }

    PrintJob* job = watch(operation, { PrintRoute::Silent, DialogReason::NoChoice }, saved.printer);
    job->keptAlive = GRef<WebKitPrintOperation>::retain(operation);
    job->isInHandler = true;
    webkit_print_operation_print(operation);
    job->isInHandler = false;
    if (!job->isFinished)
        return TRUE; // the outcome comes with "finished"
    GErrorPtr error = std::move(job->error);
    endJob(job);
    if (!error) {
        m_lastReceipt = GRef<WebKitPrintOperation>::retain(operation);
        if (m_watch)
            m_watch->onHandedOver(g_get_monotonic_time());
        return TRUE;
    }
    // The engine knew at once that the printer is gone: its dialog follows for this same request, with the reason.
    logPrintFailure("silent print to \"" + saved.printer + "\"", *error);
    showBar(Bar::Message, GTK_MESSAGE_WARNING, failureLine(nameOf(saved.printer), isPrinterNotFound(*error), error->message));
    watch(operation, { PrintRoute::Dialog, DialogReason::SavedPrinterFailed }, {});
    return FALSE;
}

PrintJob* PrintingState::watch(WebKitPrintOperation* operation, PrintPlan plan, std::string savedPrinter)
{
    // One job at a time per operation.
    if (auto* earlier = static_cast<PrintJob*>(g_object_get_data(G_OBJECT(operation), kPrintJobKey)))
        endJob(earlier);
    auto owned = std::make_unique<PrintJob>();
    PrintJob* job = owned.get();
    job->owner = weak_from_this();
    job->operation = operation;
    job->plan = plan;
    job->savedPrinter = std::move(savedPrinter);
    g_object_set_data_full(G_OBJECT(operation), kPrintJobKey, owned.release(), destroyOwned<PrintJob>);
    g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) noexcept {
        auto* job = static_cast<PrintJob*>(data);
        if (!job->error)
            job->error.reset(g_error_copy(error));
    }),
        job);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) noexcept {
        auto* job = static_cast<PrintJob*>(data);
        job->isFinished = true;
        if (job->isInHandler)
            return;
        if (auto owner = job->owner.lock())
            owner->onJobFinished(job);
        else
            endJob(job);
    }),
        job);
    return job;
}

// What follows a print depends on how it went and on where it came from.
void PrintingState::onJobFinished(PrintJob* job)
{
    const PrintPlan plan = job->plan;
    const std::string savedPrinter = job->savedPrinter;
    GErrorPtr error = std::move(job->error);
    auto operation = GRef<WebKitPrintOperation>::retain(job->operation);
    endJob(job);
    if (!m_isAttached)
        return;
    if (plan.route == PrintRoute::Silent) {
        if (!error) {
            if (m_watch && m_watch->queue() == savedPrinter)
                m_watch->onHandedOver(g_get_monotonic_time());
            m_lastReceipt = std::move(operation);
            return;
        }
        // The printer refused the job after the page's request had ended.
        logPrintFailure("silent print to \"" + savedPrinter + "\"", *error);
        onSilentFailure(savedPrinter, isPrinterNotFound(*error), error->message, std::move(operation));
        return;
    }
    if (error) {
        // Nothing is kept and nothing is asked: the cashier must not believe the receipt went out.
        logPrintFailure("print from the dialog", *error);
        showBar(Bar::Message, GTK_MESSAGE_ERROR, std::string("O recibo não foi impresso: ") + error->message);
        return;
    }
    keepChoice(operation.get(), plan.reason);
}

void PrintingState::onRollDone(const std::string& printer, RollOutcome outcome)
{
    if (!outcome.error) {
        if (m_watch && m_watch->queue() == printer)
            m_watch->onHandedOver(g_get_monotonic_time());
        m_lastReceipt = std::move(outcome.operation);
        return;
    }
    logEvent(LogLevel::Warning, "print-failed", "roll receipt to \"" + printer + "\": " + *outcome.error);
    onSilentFailure(printer, outcome.isPrinterMissing, *outcome.error, std::move(outcome.operation));
}

// A silent receipt that did not go out: the dialog comes for a new print of the page, from the main loop rather than
// from within the engine's signal, with the saved choice preselected and the reason above it.
void PrintingState::onSilentFailure(const std::string& printer, bool isNotFound, const std::string& message, GRef<WebKitPrintOperation> operation)
{
    showBar(Bar::Message, GTK_MESSAGE_WARNING, failureLine(nameOf(printer), isNotFound, message));
    runDialogSoon(std::move(operation));
}

void PrintingState::runDialogSoon(GRef<WebKitPrintOperation> operation)
{
    // A roll receipt was drawn with settings of its own: the dialog shows the saved ones.
    if (std::optional<std::string> text = m_path ? loadPrintSettings(*m_path) : std::nullopt) {
        if (std::optional<GtkPrintChoice> choice = gtkPrintChoice(*text)) {
            webkit_print_operation_set_print_settings(operation.get(), choice->settings.get());
            webkit_print_operation_set_page_setup(operation.get(), choice->pageSetup.get());
        }
    }
    auto kept = std::make_shared<GRef<WebKitPrintOperation>>(std::move(operation));
    runOnMainThread([weak = weak_from_this(), kept] {
        if (auto self = weak.lock(); self && self->m_isAttached)
            self->runDialog(kept->get());
    });
}

void PrintingState::runDialog(WebKitPrintOperation* operation)
{
    // The dialog runs its own loop, in which the window may be closed: this state must outlive it.
    auto self = shared_from_this();
    PrintJob* job = watch(operation, { PrintRoute::Dialog, DialogReason::SavedPrinterFailed }, {});
    job->keptAlive = GRef<WebKitPrintOperation>::retain(operation);
    job->isInHandler = true;
    const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(operation, m_window.get());
    job->isInHandler = false;
    if (job->isFinished)
        onJobFinished(job);
    else if (response == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL)
        endJob(job);
}

void PrintingState::keepChoice(WebKitPrintOperation* operation, DialogReason reason)
{
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    GtkPageSetup* pageSetup = webkit_print_operation_get_page_setup(operation);
    if (!keepsChoice(reason) || !m_path || !settings || !pageSetup)
        return;
    if (std::optional<std::string> error = storePrintSettings(*m_path, choiceText(settings, pageSetup))) {
        showNotKept(*error);
        return;
    }
    m_isDialogRequested = false;
    const char* printer = gtk_print_settings_get_printer(settings);
    if (!asksAfterDialog(reason) || !printer || !*printer)
        return;
    askQuestion(printer);
}

// The question names the printer as the cashier knows it: CUPS's description of the queue, read first when it is not
// known yet (a printer of another kind, or a CUPS that does not answer, is named by the queue).
void PrintingState::askQuestion(const std::string& queue)
{
    m_questionPrinter = queue;
    if (!m_names.contains(queue)) {
        m_pendingQuestion = queue;
        readQueue(queue, kNameReading);
        return;
    }
    m_pendingQuestion.reset();
    showBar(Bar::Question, GTK_MESSAGE_QUESTION, "Imprimir os próximos recibos direto em " + nameOf(queue) + ", sem perguntar?");
}

void PrintingState::onBarResponse(int response)
{
    hideBar();
    // The answer must not leave the keyboard nowhere: a barcode reader types into the page.
    gtk_widget_grab_focus(GTK_WIDGET(m_view));
    if (response != GTK_RESPONSE_YES || !m_path)
        return;
    std::optional<std::string> text = loadPrintSettings(*m_path);
    std::optional<std::string> updated = text ? withSilent(*text, true) : std::nullopt;
    std::optional<std::string> error = updated ? storePrintSettings(*m_path, *updated) : std::optional<std::string>("o arquivo foi apagado ou danificado");
    if (error) {
        showNotKept(*error);
        return;
    }
    showBar(Bar::Message, GTK_MESSAGE_INFO,
        "Os próximos recibos vão direto para " + nameOf(m_questionPrinter) + ". Ctrl+Shift+P mostra a janela de impressão de novo.");
}

PrintWorker& PrintingState::worker()
{
    if (!m_worker)
        m_worker = std::make_unique<PrintWorker>();
    return *m_worker;
}

// A silent receipt goes to that queue: its state is read now, and every second while it matters.
void PrintingState::followReceipt(const std::string& queue)
{
    if (!m_watch || m_watch->queue() != queue)
        m_watch.emplace(queue);
    m_watch->onRequested(g_get_monotonic_time());
    if (m_nextReading) {
        g_source_remove(m_nextReading);
        m_nextReading = 0;
    }
    if (!m_isReading)
        readQueue(queue, kWatchReading);
}

void PrintingState::readQueue(const std::string& queue, ReadingTag tag)
{
    std::optional<int> after;
    if (tag == kWatchReading) {
        m_isReading = true;
        after = m_watch->readAfter();
    }
    worker().post([weak = weak_from_this(), queue, tag, after](CupsReader& reader) {
        QueueReading reading = reader.read(queue, after);
        runOnMainThread([weak, queue, tag, reading = std::move(reading)] {
            if (auto self = weak.lock(); self && self->m_isAttached)
                self->onReading(queue, tag, reading);
        });
    });
}

void PrintingState::onReading(const std::string& queue, ReadingTag tag, const QueueReading& reading)
{
    if (reading.outcome == QueueReading::Outcome::Read)
        m_names[queue] = printerName(reading.printer, queue);
    else if (reading.outcome == QueueReading::Outcome::NotFound)
        m_names[queue] = queue;
    if (m_pendingQuestion == queue)
        askQuestion(queue);
    if (tag != kWatchReading)
        return;
    m_isReading = false;
    if (!m_watch || m_watch->queue() != queue)
        return;
    const gint64 now = g_get_monotonic_time();
    onNotice(m_watch->onReading(reading, now));
    if (m_watch && m_watch->isWatching(now) && !m_nextReading) {
        m_nextReading = g_timeout_add(
            kReadingIntervalMs, +[](gpointer data) noexcept -> gboolean {
                auto* self = static_cast<PrintingState*>(data);
                self->m_nextReading = 0;
                if (self->m_watch && !self->m_isReading)
                    self->readQueue(self->m_watch->queue(), kWatchReading);
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void PrintingState::onNotice(const ReceiptWatch::Notice& notice)
{
    if (!notice.isKnown)
        return;
    if (notice.refused) {
        // CUPS refused a receipt that the engine handed over: it is lost unless it goes out elsewhere.
        logEvent(LogLevel::Warning, "print-refused", *notice.refused);
        showBar(Bar::Message, GTK_MESSAGE_WARNING, *notice.refused);
        if (m_lastReceipt)
            runDialogSoon(std::move(m_lastReceipt));
        return;
    }
    // The cashier's answer to the question comes first; what the printer says is said at the next reading.
    if (isBarShowing(Bar::Question))
        return;
    for (const std::string& ended : notice.ended)
        logEvent(LogLevel::Warning, "print-ended", ended);
    if (!notice.ended.empty()) {
        showBar(Bar::Ended, GTK_MESSAGE_WARNING, notice.ended.back());
    } else if (notice.problem) {
        if (!isBarShowing(Bar::PrinterState) || gtk_label_get_text(GTK_LABEL(m_barText)) != *notice.problem) {
            logEvent(LogLevel::Warning, "printer-state", *notice.problem);
            showBar(Bar::PrinterState, GTK_MESSAGE_WARNING, *notice.problem);
        }
    } else if (isBarShowing(Bar::PrinterState)) {
        hideBar();
    }
}

std::string PrintingState::nameOf(const std::string& queue) const
{
    auto known = m_names.find(queue);
    return known == m_names.end() ? queue : known->second;
}

void PrintingState::showBar(Bar kind, GtkMessageType type, const std::string& text)
{
    if (!m_bar) {
        m_bar = GRef<GtkWidget>::sink(gtk_info_bar_new());
        m_barText = gtk_label_new(nullptr);
        gtk_label_set_ellipsize(GTK_LABEL(m_barText), PANGO_ELLIPSIZE_END);
        gtk_label_set_xalign(GTK_LABEL(m_barText), 0);
        gtk_widget_show(m_barText);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(m_bar.get()))), m_barText);
        m_yes = gtk_info_bar_add_button(GTK_INFO_BAR(m_bar.get()), "Sim", GTK_RESPONSE_YES);
        m_no = gtk_info_bar_add_button(GTK_INFO_BAR(m_bar.get()), "Não", GTK_RESPONSE_NO);
        // A click answers without taking the keyboard from the page.
        gtk_widget_set_focus_on_click(m_yes, FALSE);
        gtk_widget_set_focus_on_click(m_no, FALSE);
        g_signal_connect(m_bar.get(), "response", G_CALLBACK(+[](GtkInfoBar*, gint response, gpointer self) noexcept {
            static_cast<PrintingState*>(self)->onBarResponse(response);
        }),
            this);
        gtk_box_pack_start(m_contentBox, m_bar.get(), FALSE, FALSE, 0);
        gtk_box_reorder_child(m_contentBox, m_bar.get(), 0);
    }
    m_barKind = kind;
    const bool isQuestion = kind == Bar::Question;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(m_bar.get()), type);
    gtk_label_set_text(GTK_LABEL(m_barText), text.c_str());
    gtk_widget_set_tooltip_text(m_barText, text.c_str());
    gtk_widget_set_visible(m_yes, isQuestion);
    gtk_widget_set_visible(m_no, isQuestion);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(m_bar.get()), !isQuestion);
    gtk_widget_show(m_bar.get());
}

bool PrintingState::isBarShowing(Bar kind) const
{
    return m_bar && gtk_widget_get_visible(m_bar.get()) && m_barKind == kind;
}

void PrintingState::showNotKept(const std::string& error)
{
    logEvent(LogLevel::Warning, "print-settings-not-kept", error);
    showBar(Bar::Message, GTK_MESSAGE_WARNING, "A escolha da impressora não foi guardada: " + error);
}

void PrintingState::hideBar()
{
    if (m_bar)
        gtk_widget_hide(m_bar.get());
}

} // namespace shell
