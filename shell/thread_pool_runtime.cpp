/*
 * Runs posted tasks on a shared GLib thread pool. A task is owned by post() until the push, then
 * by the worker, which destroys it after running it.
 */
#include "shell/thread_pool_runtime.h"

#include "shell/core/gref.h"
#include "shell/core/handoff.h"

#include "base/fatal.h"

#include <string>

namespace shell {

void ThreadPoolRuntime::FreePool::operator()(GThreadPool* pool) const
{
    g_thread_pool_free(pool, FALSE, TRUE);
}

ThreadPoolRuntime::ThreadPoolRuntime(int workers)
{
    GError* rawError = nullptr;
    m_pool.reset(g_thread_pool_new(
        +[](gpointer data, gpointer) noexcept {
            takeOver(data);
            std::unique_ptr<bridge::Task> task(static_cast<bridge::Task*>(data));
            (*task)();
        },
        nullptr, workers, FALSE, &rawError));
    GErrorPtr error(rawError);
    // Only an exclusive pool can fail to start its threads; this one is shared.
    if (!m_pool)
        base::fatal(std::string("unable to start the task runtime: ") + (error ? error->message : "unknown error"));
}

ThreadPoolRuntime::~ThreadPoolRuntime() = default;

void ThreadPoolRuntime::post(bridge::Task task)
{
    auto queued = std::make_unique<bridge::Task>(std::move(task));
    // Comes before the push, since a worker may take the task at once.
    handOff(queued.get());
    g_thread_pool_push(m_pool.get(), queued.release(), nullptr);
}

} // namespace shell
