#pragma once
// Follows the silent receipts sent to one CUPS queue, reading by reading, and says what the cashier should be told:
// what stops receipts on the printer now, a receipt that ended without being printed, or one that CUPS refused.
// The jobs themselves are CUPS's: nothing here sends, cancels or repeats one.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/printer_status.h"

namespace shell {

/// Main thread; times are monotonic microseconds.
class ReceiptWatch {
public:
    /// Readings go on this long after the last receipt asked for, so that a job that stops soon after is seen.
    static constexpr std::int64_t kQuietUs = 10'000'000;
    /// A receipt that CUPS has not shown as a job this long after it was handed over is no longer waited for.
    static constexpr std::int64_t kHandOverUs = 10'000'000;

    explicit ReceiptWatch(std::string queue);
    const std::string& queue() const { return m_queue; }

    /// A silent receipt is asked for: the queue is read at once and then every second while isWatching().
    void onRequested(std::int64_t nowUs);
    /// The engine handed that receipt to the printing system without an error.
    void onHandedOver(std::int64_t nowUs);

    /// The job after which the next reading lists jobs; nullopt until the first reading has told where to start.
    std::optional<int> readAfter() const { return m_baseline; }

    struct Notice {
        bool isKnown = false;               // false: nothing could be read, and nothing is said
        std::optional<std::string> problem; // what stops receipts now; none: nothing does
        std::vector<std::string> ended;     // receipts that ended unprinted since the reading before
        std::optional<std::string> refused; // a receipt handed over that CUPS refused: the line above the dialog
    };
    Notice onReading(const QueueReading&, std::int64_t nowUs);

    bool isWatching(std::int64_t nowUs) const;

private:
    std::string m_queue;
    std::optional<int> m_baseline;
    std::int64_t m_lastRequestUs = 0;
    std::deque<std::int64_t> m_handedOver;  // receipts not yet seen as jobs, by the time they were handed over
    std::map<int, JobStatus::State> m_jobs; // the receipts' jobs that have not ended
    bool m_hasProblem = false;
    bool m_isForeign = false; // not a CUPS queue: nothing to read
};

} // namespace shell
