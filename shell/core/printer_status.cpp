/*
 * Turns a printer's status or a job's state into one Portuguese sentence, or into nullopt when
 * there is nothing to tell. Each reason is split into keyword and severity, and the two search
 * helpers work on that split. printerProblem then tries the causes in a fixed order and returns at
 * the first match, so a printer with several troubles is described by one of them.
 */
#include "shell/core/printer_status.h"

#include <algorithm>

namespace shell {

namespace {

enum class Severity { Error,
    Warning,
    Report };

// The keyword is a view into the text that was parsed, so a Reason must not outlive that string.
struct Reason {
    std::string_view keyword;
    Severity severity;
};

// printer-state-reasons: a keyword with an ending that says how bad it is; no ending is an error.
Reason parseReason(std::string_view reason)
{
    // "media-empty-warning" gives "media-empty" and Warning, while a bare "media-empty" falls
    // through to Error below.
    for (auto [ending, severity] : { std::pair { "-error", Severity::Error }, { "-warning", Severity::Warning }, { "-report", Severity::Report } }) {
        const std::string_view suffix(ending);
        // The strict size test keeps a reason that is nothing but an ending whole, so a keyword is
        // not cut down to nothing.
        if (reason.size() > suffix.size() && reason.ends_with(suffix))
            return { reason.substr(0, reason.size() - suffix.size()), severity };
    }
    return { reason, Severity::Error };
}

// Keywords are compared whole, without their ending. Unless isAnySeverity is set, warnings and
// reports do not match.
bool hasReason(const PrinterStatus& status, std::initializer_list<std::string_view> keywords, bool isAnySeverity = false)
{
    return std::any_of(status.reasons.begin(), status.reasons.end(), [&](const std::string& text) {
        const Reason reason = parseReason(text);
        return (isAnySeverity || reason.severity == Severity::Error)
            && std::find(keywords.begin(), keywords.end(), reason.keyword) != keywords.end();
    });
}

// An error that this program has no sentence of its own for; CUPS's own reasons of its queues are not the printer's.
std::optional<std::string_view> otherError(const PrinterStatus& status)
{
    // The result is the whole reason, ending included, and points into status.reasons: use it
    // while the status lives.
    for (const std::string& text : status.reasons) {
        const Reason reason = parseReason(text);
        if (reason.severity == Severity::Error && reason.keyword != "paused" && reason.keyword != "moving-to-paused"
            && !reason.keyword.starts_with("cups-"))
            return std::string_view(text);
    }
    return std::nullopt;
}

std::string named(std::string_view name)
{
    return "A impressora “" + std::string(name) + "”";
}

// CUPS's own words after ours, where it has some, ending as a sentence.
std::string because(std::string_view message)
{
    // Trimming the end first avoids a doubled full stop: "Door jammed. " becomes ": Door jammed.",
    // and a message of only dots and spaces leaves just ".".
    while (!message.empty() && (message.back() == '.' || message.back() == ' '))
        message.remove_suffix(1);
    while (!message.empty() && message.front() == ' ')
        message.remove_prefix(1);
    return message.empty() ? "." : ": " + std::string(message) + ".";
}

} // namespace

std::string printerName(const PrinterStatus& status, std::string_view queue)
{
    return status.description.empty() ? std::string(queue) : status.description;
}

std::optional<std::string> printerProblem(const PrinterStatus& status, std::string_view name)
{
    // Refusing jobs comes first, then the specific causes, then the general ones: a stopped
    // printer that is out of paper is reported as out of paper, not as paused.
    if (!status.isAcceptingJobs)
        return named(name) + " não está aceitando trabalhos" + because(status.message);
    if (hasReason(status, { "media-empty", "media-needed" }))
        return named(name) + " está sem papel.";
    if (hasReason(status, { "cover-open", "door-open", "interlock-open" }))
        return named(name) + " está com a tampa aberta.";
    // Back ends report a printer they cannot reach as "offline-report".
    if (hasReason(status, { "offline", "timed-out", "shutdown" }, true))
        return named(name) + " está desligada ou fora de alcance.";
    if (status.state == PrinterStatus::State::Stopped)
        return named(name) + " está pausada" + because(status.message);
    // Without a message the raw reason stands in for it, so "fuser-over-temp-error" appears in the
    // sentence as it is.
    if (std::optional<std::string_view> other = otherError(status))
        return named(name) + " informa um problema" + because(status.message.empty() ? *other : std::string_view(status.message));
    return std::nullopt;
}

std::optional<std::string> jobProblem(const JobStatus& job, const PrinterStatus& printer, std::string_view name)
{
    switch (job.state) {
    case JobStatus::State::Held:
        return "O recibo ficou retido na fila da impressora “" + std::string(name) + "”" + because(job.message);
    case JobStatus::State::Canceled:
        return "O recibo foi cancelado na fila da impressora “" + std::string(name) + "”.";
    // The job's own message wins; the printer's is used only when the job has none.
    case JobStatus::State::Aborted:
        return named(name) + " não imprimiu o recibo" + because(job.message.empty() ? printer.message : job.message);
    // Pending, Processing, Stopped and Completed jobs end up here.
    default:
        return std::nullopt;
    }
}

std::string refusedLine(const PrinterStatus& status, std::string_view name)
{
    std::string line = named(name) + " recusou o recibo: não está aceitando trabalhos";
    // The message goes in brackets unchanged, not through because(), since the sentence continues
    // after it.
    if (!status.message.empty())
        line += " (" + status.message + ")";
    return line + ". Escolha outra impressora para o recibo.";
}

} // namespace shell
