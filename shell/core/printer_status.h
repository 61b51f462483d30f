#pragma once
// What CUPS says of a till's printer and of the receipts sent to it, as plain values, and the sentence the cashier
// reads for it. No CUPS here: the values come from the program's CUPS reader (shell/cups_reader.*).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// A queue's printer-state, printer-state-reasons, printer-state-message, printer-is-accepting-jobs and printer-info.
struct PrinterStatus {
    enum class State { Idle,
        Processing,
        Stopped };
    State state = State::Idle;
    bool isAcceptingJobs = true;
    std::vector<std::string> reasons; // keywords, with their -error, -warning or -report ending
    std::string message;
    std::string description;
};

/// One job's job-id, job-state and job-printer-state-message.
struct JobStatus {
    enum class State { Pending,
        Held,
        Processing,
        Stopped,
        Canceled,
        Aborted,
        Completed };
    int id = 0;
    State state = State::Pending;
    std::string message;
    bool operator==(const JobStatus&) const = default;
};

/// One reading of a queue.
struct QueueReading {
    enum class Outcome {
        Read,
        NotFound,   // CUPS has no such queue: a printer of another kind (GTK's file printer), or one that is gone
        Unreadable, // no answer, or not one that can be read: nothing is known
    };
    Outcome outcome = Outcome::Unreadable;
    PrinterStatus printer;
    std::vector<JobStatus> jobs; // the program's user's jobs on the queue after the one asked for, oldest first
    int newestJob = 0;           // the newest of them, or the one asked for when there are none
};

/// How the cashier knows the printer: its description in CUPS ("Caixa 2"), else the queue's name ("Caixa_2").
std::string printerName(const PrinterStatus&, std::string_view queue);

/// What stops receipts on that printer now, as a sentence that names it; nullopt when nothing does. Warnings
/// (paper low) and reports do not stop receipts; a printer that is off does.
std::optional<std::string> printerProblem(const PrinterStatus&, std::string_view name);

/// What became of a receipt that is not printing as it should (held in the queue, cancelled, aborted); nullopt
/// while it waits or prints, or once it is printed. The printer's own message says why it was aborted.
std::optional<std::string> jobProblem(const JobStatus&, const PrinterStatus&, std::string_view name);

/// The line above the dialog when the saved printer refused the receipt because it takes no jobs.
std::string refusedLine(const PrinterStatus&, std::string_view name);

} // namespace shell
