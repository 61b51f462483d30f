#include "shell/core/receipt_watch.h"

#include <algorithm>
#include <utility>

namespace shell {

namespace {

bool hasEnded(JobStatus::State state)
{
    return state == JobStatus::State::Canceled || state == JobStatus::State::Aborted || state == JobStatus::State::Completed;
}

} // namespace

ReceiptWatch::ReceiptWatch(std::string queue)
    : m_queue(std::move(queue))
{
}

void ReceiptWatch::onRequested(std::int64_t nowUs)
{
    m_lastRequestUs = nowUs;
    m_isForeign = false;
}

void ReceiptWatch::onHandedOver(std::int64_t nowUs)
{
    m_handedOver.push_back(nowUs);
}

ReceiptWatch::Notice ReceiptWatch::onReading(const QueueReading& reading, std::int64_t nowUs)
{
    Notice notice;
    if (reading.outcome == QueueReading::Outcome::NotFound) {
        // GTK's own printers (the file printer) are no CUPS queues; one that is gone the engine reports itself.
        m_isForeign = true;
        m_handedOver.clear();
        m_jobs.clear();
        m_hasProblem = false;
        return notice;
    }
    if (reading.outcome != QueueReading::Outcome::Read)
        return notice;
    notice.isKnown = true;
    const std::string name = printerName(reading.printer, m_queue);

    if (!m_baseline) {
        // The first reading only tells which jobs were there before: none of them is a receipt of this watch.
        m_baseline = reading.newestJob;
    } else {
        std::optional<std::string> held;
        for (const JobStatus& job : reading.jobs) {
            auto known = m_jobs.find(job.id);
            if (known == m_jobs.end()) {
                if (job.id <= *m_baseline)
                    continue;
                // A new job of the program's user on this queue: the oldest receipt handed over.
                if (!m_handedOver.empty())
                    m_handedOver.pop_front();
                known = m_jobs.emplace(job.id, JobStatus::State::Pending).first;
            }
            const bool didEnd = hasEnded(job.state) && !hasEnded(known->second);
            known->second = job.state;
            if (std::optional<std::string> problem = jobProblem(job, reading.printer, name)) {
                if (didEnd)
                    notice.ended.push_back(*problem);
                else if (!hasEnded(job.state) && !held)
                    held = problem;
            }
        }
        // Jobs that ended are said once; the next readings start after the oldest that still runs.
        for (auto it = m_jobs.begin(); it != m_jobs.end() && hasEnded(it->second);) {
            m_baseline = std::max(*m_baseline, it->first);
            it = m_jobs.erase(it);
        }
        notice.problem = held;
    }

    if (std::optional<std::string> problem = printerProblem(reading.printer, name))
        notice.problem = problem;
    std::erase_if(m_handedOver, [&](std::int64_t at) { return nowUs - at > kHandOverUs; });
    // A queue that takes no jobs refuses them when they come: the receipts that were handed over and never became a
    // job are lost unless the cashier sends them elsewhere.
    if (!reading.printer.isAcceptingJobs && !m_handedOver.empty()) {
        notice.refused = refusedLine(reading.printer, name);
        m_handedOver.clear();
    }
    m_hasProblem = notice.problem.has_value();
    return notice;
}

bool ReceiptWatch::isWatching(std::int64_t nowUs) const
{
    if (m_isForeign)
        return false;
    const bool isRunning = std::any_of(m_jobs.begin(), m_jobs.end(), [](const auto& job) { return !hasEnded(job.second); });
    return nowUs - m_lastRequestUs < kQuietUs || !m_handedOver.empty() || isRunning || m_hasProblem;
}

} // namespace shell
