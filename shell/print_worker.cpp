/*
 * Runs posted tasks in order on one thread, which sleeps until a task or the stop flag wakes it.
 */
#include "shell/print_worker.h"

#include "shell/core/main_thread.h"
#include "shell/cups_reader.h"

#include <cassert>

namespace shell {

PrintWorker::PrintWorker()
    : m_thread([this] { run(); })
{
}

PrintWorker::~PrintWorker()
{
    {
        // Set under the lock, or the worker could miss the wake-up between its test and its sleep,
        // and the join would hang.
        std::lock_guard lock(m_mutex);
        m_isStopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void PrintWorker::post(Task task)
{
    assert(isMainThread());
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void PrintWorker::run()
{
    CupsReader reader(m_isStopping);
    while (true) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_isStopping || !m_tasks.empty(); });
            if (m_isStopping)
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Run outside the lock, so that post() need not wait for a task to end.
        task(reader);
    }
}

} // namespace shell
