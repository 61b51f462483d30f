/*
 * Reads a print queue's state and its newer jobs from a CUPS server over one connection that is
 * kept between calls. read() sends two requests in turn, printer attributes and then jobs, and
 * reports Read only when both were answered. A call without afterJob just finds the newest job
 * number; passing that number to the next call yields the jobs made since. The stop flag is
 * checked before each request and, through the timeout callback, while an answer is awaited.
 */
#include "shell/cups_reader.h"

#include <algorithm>
#include <cstring>

#include <cups/cups.h>

namespace shell {

namespace {

// A server that takes longer to accept the connection counts as unreachable; a stop waits for this at most.
constexpr int kConnectMs = 2000;
// An answer is waited for in steps, so that a stop is seen at once and a silent server is given up on.
constexpr double kWaitStepSeconds = 0.25;
// 16 steps of 0.25 s give up on a request after about 4 s of waiting in all.
constexpr int kWaitSteps = 16;

using IppPtr = std::unique_ptr<ipp_t, decltype([](ipp_t* p) { ippDelete(p); })>;

// The timeout callback captures nothing and gets no user data, so it finds the stop flag and its
// step count here.
struct Waiting {
    const std::atomic<bool>* isStopping;
    int steps = 0;
};
thread_local Waiting t_waiting;

// A queue name as CUPS allows it; anything else names no queue and is not sent.
bool isQueueName(const std::string& queue)
{
    // At most 127 bytes. The parameter is unsigned so that bytes from 128 up, as in UTF-8 names,
    // are not taken for control characters.
    return !queue.empty() && queue.size() < 128
        && std::none_of(queue.begin(), queue.end(), [](unsigned char c) { return c <= ' ' || c == '/' || c == '#' || c == 127; });
}

std::string queueUri(const std::string& queue)
{
    char uri[HTTP_MAX_URI];
    // The name is escaped as part of the URI: a percent sign, which isQueueName() lets through,
    // becomes %25.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s", queue.c_str());
    return uri;
}

// ippNewRequest() has already put in the character set and language, which IPP wants first; the
// target and the user follow them in the operation group.
IppPtr newRequest(ipp_op_t operation, const std::string& uri)
{
    IppPtr request(ippNewRequest(operation));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// Gives empty text for an absent attribute as well as for one whose value is not a string.
std::string text(ipp_attribute_t* attribute)
{
    const char* value = attribute ? ippGetString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
}

PrinterStatus printerStatus(ipp_t* response)
{
    // An attribute missing from the answer leaves the field's default in place.
    PrinterStatus status;
    if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        const int value = ippGetInteger(state, 0);
        // Any value other than stopped or processing is reported as idle.
        status.state = value == IPP_PSTATE_STOPPED ? PrinterStatus::State::Stopped
            : value == IPP_PSTATE_PROCESSING       ? PrinterStatus::State::Processing
                                                   : PrinterStatus::State::Idle;
    }
    if (ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        status.isAcceptingJobs = ippGetBoolean(accepting, 0);
    if (ipp_attribute_t* reasons = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            const char* reason = ippGetString(reasons, i, nullptr);
            // "none" is IPP's keyword for having no reason, so it is left out and an empty list
            // means the same.
            if (reason && std::strcmp(reason, "none") != 0)
                status.reasons.emplace_back(reason);
        }
    }
    status.message = text(ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT));
    status.description = text(ippFindAttribute(response, "printer-info", IPP_TAG_TEXT));
    return status;
}

JobStatus::State jobState(int value)
{
    switch (value) {
    case IPP_JSTATE_HELD: return JobStatus::State::Held;
    case IPP_JSTATE_PROCESSING: return JobStatus::State::Processing;
    case IPP_JSTATE_STOPPED: return JobStatus::State::Stopped;
    case IPP_JSTATE_CANCELED: return JobStatus::State::Canceled;
    case IPP_JSTATE_ABORTED: return JobStatus::State::Aborted;
    case IPP_JSTATE_COMPLETED: return JobStatus::State::Completed;
    // Covers the pending state itself and any value not listed above.
    default: return JobStatus::State::Pending;
    }
}

// The jobs of a Get-Jobs answer: each is a run of job attributes, and runs are separated by an attribute of no group.
std::vector<JobStatus> jobs(ipp_t* response)
{
    std::vector<JobStatus> found;
    std::optional<JobStatus> current;
    auto flush = [&] {
        // A run is kept only if it has a positive job number; without one, later reads could not
        // tell it from the others.
        if (current && current->id > 0)
            found.push_back(*current);
        current.reset();
    };
    // For example, id 12, state, separator, id 13, state gives two jobs: the separator closes 12,
    // and the next job attribute opens a new one. The operation attributes in front flush nothing,
    // as no job is open yet.
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute; attribute = ippNextAttribute(response)) {
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB) {
            flush();
            continue;
        }
        if (!current)
            current.emplace();
        const char* name = ippGetName(attribute);
        if (!name)
            continue;
        if (!std::strcmp(name, "job-id") && ippGetValueTag(attribute) == IPP_TAG_INTEGER)
            current->id = ippGetInteger(attribute, 0);
        else if (!std::strcmp(name, "job-state") && ippGetValueTag(attribute) == IPP_TAG_ENUM)
            current->state = jobState(ippGetInteger(attribute, 0));
        else if (!std::strcmp(name, "job-printer-state-message"))
            current->message = text(attribute);
    }
    // No separator need follow the last run, so it is closed here.
    flush();
    std::sort(found.begin(), found.end(), [](const JobStatus& a, const JobStatus& b) { return a.id < b.id; });
    return found;
}

} // namespace

// The password callback and t_waiting both belong to the calling thread, so the reader has to be
// made on the thread that calls read(). The stop flag is held by reference and must outlive the
// reader.
CupsReader::CupsReader(const std::atomic<bool>& isStopping)
    : m_isStopping(isStopping)
{
    // Nothing is ever typed in: a server that wants a password gets none, and the reading fails.
    cupsSetPasswordCB2(
        +[](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; }, nullptr);
    t_waiting.isStopping = &m_isStopping;
}

CupsReader::~CupsReader()
{
    disconnect();
}

http_t* CupsReader::connection()
{
    if (m_http)
        return m_http;
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
    if (m_http) {
        httpSetTimeout(
            m_http, kWaitStepSeconds, +[](http_t*, void*) -> int {
                // Nonzero tells CUPS to wait another step, zero to give up; a stop is therefore
                // noticed within one step.
                return !t_waiting.isStopping->load() && ++t_waiting.steps < kWaitSteps;
            },
            nullptr);
    }
    return m_http;
}

void CupsReader::disconnect()
{
    if (m_http)
        httpClose(m_http);
    m_http = nullptr;
}

QueueReading CupsReader::read(const std::string& queue, std::optional<int> afterJob)
{
    QueueReading reading;
    if (!isQueueName(queue)) {
        reading.outcome = QueueReading::Outcome::NotFound;
        return reading;
    }
    const std::string uri = queueUri(queue);
    // One request: its answer, or nullptr when there is none to read (the connection is then made anew next time).
    auto ask = [&](IppPtr request) -> IppPtr {
        if (m_isStopping)
            return nullptr;
        http_t* http = connection();
        if (!http)
            return nullptr;
        // Each request gets its full number of steps, however long the one before it took.
        t_waiting.steps = 0;
        // cupsDoRequest() frees the request itself, hence release().
        IppPtr response(cupsDoRequest(http, request.release(), "/"));
        // Status codes up to this one are the successful ones. An error answer still shows a
        // working connection, which is kept; only a request with no answer closes it.
        if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            if (!response)
                disconnect();
            return nullptr;
        }
        return response;
    };

    IppPtr printerRequest = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, uri);
    static const char* const kPrinterAttributes[] = {
        "printer-state",
        "printer-state-reasons",
        "printer-state-message",
        "printer-is-accepting-jobs",
        "printer-info",
    };
    ippAddStrings(printerRequest.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        int(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
    IppPtr printer = ask(std::move(printerRequest));
    if (!printer) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            reading.outcome = QueueReading::Outcome::NotFound;
        return reading;
    }
    reading.printer = printerStatus(printer.get());

    IppPtr jobsRequest = newRequest(IPP_OP_GET_JOBS, uri);
    // Limits the list to jobs of the user named in the request; "all" below includes finished
    // ones, so a job that ended between two reads is still seen.
    ippAddBoolean(jobsRequest.get(), IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(jobsRequest.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    if (afterJob)
        ippAddInteger(jobsRequest.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", *afterJob + 1);
    // "job-id" has to stay first: without afterJob the count passed below is 1, since only the
    // numbers are needed then.
    static const char* const kJobAttributes[] = { "job-id", "job-state", "job-printer-state-message" };
    ippAddStrings(jobsRequest.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
        afterJob ? int(std::size(kJobAttributes)) : 1, nullptr, kJobAttributes);
    IppPtr answer = ask(std::move(jobsRequest));
    // The printer's part is already filled in here, but the outcome is not Read.
    if (!answer)
        return reading;
    std::vector<JobStatus> found = jobs(answer.get());
    // Starting from afterJob keeps the number from falling back when no job is returned. With
    // afterJob 41 and an answer of 40, 42 and 43, it becomes 43 and jobs 42 and 43 are kept.
    reading.newestJob = afterJob.value_or(0);
    for (const JobStatus& job : found)
        reading.newestJob = std::max(reading.newestJob, job.id);
    // A server that does not know "first-job-id" answers with every job.
    if (afterJob)
        std::erase_if(found, [&](const JobStatus& job) { return job.id <= *afterJob; });
    else
        found.clear();
    reading.jobs = std::move(found);
    reading.outcome = QueueReading::Outcome::Read;
    return reading;
}

} // namespace shell
