/*
 * Checks the Portuguese sentences shown to a cashier about a CUPS printer and its jobs. Tables
 * pair a printer state or job state with the exact sentence, or with nothing when receipts are not
 * held up. The last test covers which name the printer goes by and the line for a refused receipt.
 * No print server is contacted, since the states are built by hand.
 */
#include "shell/core/printer_status.h"

#include <gtest/gtest.h>

namespace {

using shell::JobStatus;
using shell::PrinterStatus;

// Builds a status that accepts jobs and has no reasons unless told otherwise, so each row names
// only what differs from a healthy printer.
PrinterStatus printer(PrinterStatus::State state, std::vector<std::string> reasons = {}, std::string message = {}, bool isAccepting = true)
{
    return PrinterStatus { state, isAccepting, std::move(reasons), std::move(message), "Caixa 2" };
}

TEST(PrinterStatus, EachStateThatStopsReceiptsHasItsSentence)
{
    using State = PrinterStatus::State;
    struct Case {
        PrinterStatus status;
        std::optional<std::string> expected;
    };
    // The rows also fix which problem wins when several apply: a queue that takes no jobs comes
    // before missing paper, and missing paper before a pause. The printer's message is added to
    // the sentences for a closed queue, a pause or an unnamed problem, but left out for paper and
    // for an unreachable printer, where "Unable to connect" is dropped. A reason without a
    // sentence of its own, such as media-jam-error, is shown raw when there is no message. Reasons
    // count with or without a suffix: media-needed and media-empty-error both mean no paper.
    const Case cases[] = {
        { printer(State::Idle), std::nullopt },
        { printer(State::Processing), std::nullopt },
        // Warnings and reports do not stop receipts; CUPS's own reasons about its queue are not the printer's.
        { printer(State::Idle, { "media-low-warning", "toner-low-report", "cups-missing-filter-warning" }), std::nullopt },
        { printer(State::Idle, {}, {}, false), "A impressora “Caixa 2” não está aceitando trabalhos." },
        { printer(State::Idle, {}, "fila fechada", false), "A impressora “Caixa 2” não está aceitando trabalhos: fila fechada." },
        { printer(State::Stopped, { "paused" }), "A impressora “Caixa 2” está pausada." },
        // cupsdisable -r: the reason is CUPS's message, said as it is (and not twice ended).
        { printer(State::Stopped, { "paused" }, "sem papel."), "A impressora “Caixa 2” está pausada: sem papel." },
        { printer(State::Processing, { "media-empty-error" }), "A impressora “Caixa 2” está sem papel." },
        { printer(State::Processing, { "media-needed" }), "A impressora “Caixa 2” está sem papel." },
        { printer(State::Processing, { "cover-open-error" }), "A impressora “Caixa 2” está com a tampa aberta." },
        { printer(State::Processing, { "door-open" }), "A impressora “Caixa 2” está com a tampa aberta." },
        // Back ends say "offline-report" for a printer they cannot reach.
        { printer(State::Processing, { "offline-report" }, "Unable to connect"), "A impressora “Caixa 2” está desligada ou fora de alcance." },
        { printer(State::Processing, { "timed-out-error" }), "A impressora “Caixa 2” está desligada ou fora de alcance." },
        { printer(State::Processing, { "media-jam-error" }, "Papel enroscado"), "A impressora “Caixa 2” informa um problema: Papel enroscado." },
        { printer(State::Processing, { "media-jam-error" }), "A impressora “Caixa 2” informa um problema: media-jam-error." },
        // The paper comes first: it is what the cashier can put right, and what a stopped queue then waits for.
        { printer(State::Stopped, { "paused", "media-empty-error" }, "Sem papel"), "A impressora “Caixa 2” está sem papel." },
        { printer(State::Stopped, { "media-empty-error" }, "", false), "A impressora “Caixa 2” não está aceitando trabalhos." },
    };
    for (const Case& c : cases) {
        // The name is passed separately from the status, as the sentence uses the name it is
        // given.
        EXPECT_EQ(shell::printerProblem(c.status, "Caixa 2"), c.expected)
            << (c.expected ? *c.expected : "ready") << " / " << c.status.message;
    }
}

TEST(PrinterStatus, AReceiptThatDoesNotPrintAsItShouldIsSaid)
{
    // Idle but with a message, to show when a job's sentence borrows the printer's text.
    const PrinterStatus ready = printer(PrinterStatus::State::Idle, {}, "the printer did not answer");
    struct Case {
        JobStatus job;
        std::optional<std::string> expected;
    };
    // Only an aborted job falls back to the printer's message. The held and cancelled rows without
    // a message end after the printer's name, although the printer has one. Pending and processing
    // give nothing, because a waiting job is not yet a problem.
    const Case cases[] = {
        { { 7, JobStatus::State::Pending, "" }, std::nullopt },
        { { 7, JobStatus::State::Processing, "" }, std::nullopt },
        { { 7, JobStatus::State::Completed, "" }, std::nullopt },
        { { 7, JobStatus::State::Held, "" }, "O recibo ficou retido na fila da impressora “Caixa 2”." },
        { { 7, JobStatus::State::Held, "the printer did not answer" }, "O recibo ficou retido na fila da impressora “Caixa 2”: the printer did not answer." },
        { { 7, JobStatus::State::Canceled, "" }, "O recibo foi cancelado na fila da impressora “Caixa 2”." },
        { { 7, JobStatus::State::Aborted, "backend failed" }, "A impressora “Caixa 2” não imprimiu o recibo: backend failed." },
        // Without a message of the job's own, the printer's says why.
        { { 7, JobStatus::State::Aborted, "" }, "A impressora “Caixa 2” não imprimiu o recibo: the printer did not answer." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::jobProblem(c.job, ready, "Caixa 2"), c.expected) << int(c.job.state);
}

TEST(PrinterStatus, ThePrinterIsNamedByItsDescription)
{
    PrinterStatus status;
    // A status without a description falls back to the queue name.
    EXPECT_EQ(shell::printerName(status, "Caixa_2"), "Caixa_2");
    status.description = "Caixa 2";
    EXPECT_EQ(shell::printerName(status, "Caixa_2"), "Caixa 2");
    status.message = "fila fechada";
    // Here the printer's message stands in parentheses, as the sentence goes on with advice on
    // what to do next.
    EXPECT_EQ(shell::refusedLine(status, "Caixa 2"),
        "A impressora “Caixa 2” recusou o recibo: não está aceitando trabalhos (fila fechada). Escolha outra impressora para o recibo.");
}

} // namespace
