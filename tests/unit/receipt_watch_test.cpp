#include "shell/core/receipt_watch.h"

#include <gtest/gtest.h>

namespace {

using shell::JobStatus;
using shell::PrinterStatus;
using shell::QueueReading;
using shell::ReceiptWatch;

constexpr std::int64_t s = 1'000'000;

QueueReading ready(std::vector<JobStatus> jobs = {}, int newest = 0)
{
    QueueReading reading;
    reading.outcome = QueueReading::Outcome::Read;
    reading.printer.description = "Caixa 2";
    reading.jobs = std::move(jobs);
    reading.newestJob = newest;
    for (const JobStatus& job : reading.jobs)
        reading.newestJob = std::max(reading.newestJob, job.id);
    return reading;
}

QueueReading withPrinter(QueueReading reading, PrinterStatus::State state, std::vector<std::string> reasons, bool isAccepting = true)
{
    reading.printer.state = state;
    reading.printer.reasons = std::move(reasons);
    reading.printer.isAcceptingJobs = isAccepting;
    return reading;
}

TEST(ReceiptWatch, AReceiptIsFollowedFromTheQueueToTheEndOfItsJob)
{
    ReceiptWatch watch("Caixa_2");
    watch.onRequested(0);
    EXPECT_EQ(watch.readAfter(), std::nullopt);
    // The first reading only says where the receipt's jobs start: job 41 is older.
    ReceiptWatch::Notice notice = watch.onReading(ready({}, 41), 0);
    EXPECT_TRUE(notice.isKnown);
    EXPECT_FALSE(notice.problem);
    EXPECT_EQ(watch.readAfter(), 41);

    watch.onHandedOver(s / 10);
    notice = watch.onReading(ready({ { 42, JobStatus::State::Held, "the printer did not answer" } }), 1 * s);
    EXPECT_EQ(notice.problem, "O recibo ficou retido na fila da impressora “Caixa 2”: the printer did not answer.");
    EXPECT_FALSE(notice.refused);
    // Released and printed: nothing stops receipts any more; the job is not read again.
    notice = watch.onReading(ready({ { 42, JobStatus::State::Completed, "" } }), 2 * s);
    EXPECT_TRUE(notice.isKnown);
    EXPECT_FALSE(notice.problem);
    EXPECT_TRUE(notice.ended.empty());
    EXPECT_EQ(watch.readAfter(), 42);

    EXPECT_TRUE(watch.isWatching(9 * s));
    EXPECT_FALSE(watch.isWatching(11 * s));
}

TEST(ReceiptWatch, AReceiptThatEndedUnprintedIsSaidOnce)
{
    ReceiptWatch watch("Caixa_2");
    watch.onRequested(0);
    watch.onReading(ready({}, 7), 0);
    watch.onHandedOver(0);
    watch.onHandedOver(0);
    // Two receipts: the first still printing when the second is cancelled.
    const std::vector<JobStatus> jobs = { { 8, JobStatus::State::Processing, "" }, { 9, JobStatus::State::Canceled, "" } };
    ReceiptWatch::Notice notice = watch.onReading(ready(jobs), 1 * s);
    EXPECT_EQ(notice.ended, std::vector<std::string> { "O recibo foi cancelado na fila da impressora “Caixa 2”." });
    notice = watch.onReading(ready(jobs), 2 * s);
    EXPECT_TRUE(notice.ended.empty());
    // The one still printing keeps the watch going past the quiet time.
    EXPECT_TRUE(watch.isWatching(60 * s));
    notice = watch.onReading(ready({ { 8, JobStatus::State::Aborted, "no paper path" }, { 9, JobStatus::State::Canceled, "" } }), 61 * s);
    EXPECT_EQ(notice.ended, std::vector<std::string> { "A impressora “Caixa 2” não imprimiu o recibo: no paper path." });
    EXPECT_EQ(watch.readAfter(), 9);
    EXPECT_FALSE(watch.isWatching(62 * s));
}

TEST(ReceiptWatch, TheStateOfThePrinterIsSaidUntilItIsReadyAgain)
{
    ReceiptWatch watch("Caixa_2");
    watch.onRequested(0);
    ReceiptWatch::Notice notice = watch.onReading(withPrinter(ready(), PrinterStatus::State::Stopped, { "paused" }), 0);
    EXPECT_EQ(notice.problem, "A impressora “Caixa 2” está pausada.");
    watch.onHandedOver(0);
    // The receipt waits in the stopped queue: it is the queue's, nothing else is said, and the watch goes on for it.
    notice = watch.onReading(withPrinter(ready({ { 3, JobStatus::State::Pending, "" } }), PrinterStatus::State::Stopped, { "paused" }), 1 * s);
    EXPECT_EQ(notice.problem, "A impressora “Caixa 2” está pausada.");
    EXPECT_FALSE(notice.refused);
    EXPECT_TRUE(watch.isWatching(300 * s));
    notice = watch.onReading(ready({ { 3, JobStatus::State::Completed, "" } }), 301 * s);
    EXPECT_FALSE(notice.problem);
    EXPECT_FALSE(watch.isWatching(302 * s));
}

TEST(ReceiptWatch, AReceiptHandedToAQueueThatTakesNoJobsIsRefused)
{
    ReceiptWatch watch("Caixa_2");
    watch.onRequested(0);
    const QueueReading rejecting = withPrinter(ready({}, 5), PrinterStatus::State::Idle, {}, false);
    ReceiptWatch::Notice notice = watch.onReading(rejecting, 0);
    EXPECT_EQ(notice.problem, "A impressora “Caixa 2” não está aceitando trabalhos.");
    EXPECT_FALSE(notice.refused) << "nothing was handed over yet";
    watch.onHandedOver(s / 2);
    notice = watch.onReading(rejecting, 1 * s);
    EXPECT_EQ(notice.refused, "A impressora “Caixa 2” recusou o recibo: não está aceitando trabalhos. Escolha outra impressora para o recibo.");
    notice = watch.onReading(rejecting, 2 * s);
    EXPECT_FALSE(notice.refused) << "said once";

    // A receipt that became a job before the queue was closed was not refused.
    watch.onRequested(3 * s);
    watch.onHandedOver(3 * s);
    notice = watch.onReading(withPrinter(ready({ { 6, JobStatus::State::Pending, "" } }), PrinterStatus::State::Idle, {}, false), 4 * s);
    EXPECT_FALSE(notice.refused);
    // Nor is one that CUPS never showed as a job for a long while (its history may be off): the program cannot know.
    watch.onHandedOver(5 * s);
    notice = watch.onReading(withPrinter(ready({ { 6, JobStatus::State::Completed, "" } }), PrinterStatus::State::Idle, {}, false), 16 * s);
    EXPECT_FALSE(notice.refused);
}

TEST(ReceiptWatch, WhatCannotBeReadIsNeverAFailure)
{
    ReceiptWatch watch("Caixa_2");
    watch.onRequested(0);
    ReceiptWatch::Notice notice = watch.onReading(QueueReading {}, 0);
    EXPECT_FALSE(notice.isKnown);
    EXPECT_FALSE(notice.problem);
    EXPECT_FALSE(notice.refused);
    EXPECT_EQ(watch.readAfter(), std::nullopt);
    EXPECT_TRUE(watch.isWatching(1 * s));

    // Not a CUPS queue (GTK's file printer): nothing to say and nothing to read.
    QueueReading foreign;
    foreign.outcome = QueueReading::Outcome::NotFound;
    watch.onHandedOver(1 * s);
    notice = watch.onReading(foreign, 2 * s);
    EXPECT_FALSE(notice.isKnown);
    EXPECT_FALSE(notice.refused);
    EXPECT_FALSE(watch.isWatching(3 * s));
    watch.onRequested(4 * s);
    EXPECT_TRUE(watch.isWatching(4 * s));
}

} // namespace
