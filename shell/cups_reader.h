#pragma once
// Reads a queue's state and the program's own jobs on it from the CUPS server that libcups is set to use
// (CUPS_SERVER, the client configuration, else the local one). libcups blocks: this runs on a thread of its own.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/printer_status.h"

// CUPS's own name for its connection, declared here so that this header needs no CUPS header.
typedef struct _http_s http_t; // NOLINT(bugprone-reserved-identifier,modernize-use-using)

namespace shell {

/// One connection to the server, kept between readings; for the one thread that makes it. A reading gives up after a
/// few seconds without an answer, and at once when isStopping turns true.
class CupsReader {
public:
    explicit CupsReader(const std::atomic<bool>& isStopping);
    ~CupsReader();
    CupsReader(const CupsReader&) = delete;
    CupsReader& operator=(const CupsReader&) = delete;

    /// The queue's state and the user's jobs on it after job afterJob; without afterJob, no jobs but the newest
    /// job's id (to read after from then on).
    QueueReading read(const std::string& queue, std::optional<int> afterJob);

private:
    http_t* connection();
    void disconnect();

    const std::atomic<bool>& m_isStopping;
    http_t* m_http = nullptr;
};

} // namespace shell
