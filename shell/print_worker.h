#pragma once
// A thread of printing's own for the work that blocks: reading CUPS queues (libcups waits for the server) and cutting
// roll receipts. Its tasks run one after the other; each posts its result to the main thread itself and may capture
// only values and weak references, since its poster may be gone when it runs.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace shell {

class CupsReader;

class PrintWorker {
public:
    using Task = std::function<void(CupsReader&)>;

    PrintWorker();
    /// Stops the thread: a CUPS reading under way gives up within a quarter of a second (a connection being made,
    /// within two); tasks not run yet are dropped.
    ~PrintWorker();
    PrintWorker(const PrintWorker&) = delete;
    PrintWorker& operator=(const PrintWorker&) = delete;

    /// Main thread.
    void post(Task);

private:
    void run();

    std::atomic<bool> m_isStopping = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks; // under m_mutex
    std::thread m_thread;
};

} // namespace shell
