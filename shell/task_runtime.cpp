/*
 * Runs posted tasks on a shared GLib thread pool: post() moves each task to the heap, because the
 * pool carries only a pointer, and the worker that receives it runs and deletes it.
 */
#include "shell/task_runtime.h"

#include "shell/handoff.h"

#include <cstdio>
#include <cstdlib>

namespace shell {

ThreadPoolRuntime::ThreadPoolRuntime(int workers)
{
    GError* error = nullptr;
    m_pool = g_thread_pool_new(
        +[](gpointer data, gpointer) {
            takeOver(data);
            auto* task = static_cast<bridge::Task*>(data);
            (*task)();
            delete task;
        },
        nullptr, workers, FALSE, &error);
    // Only an exclusive pool can fail to start its threads; this one is shared.
    if (!m_pool) {
        std::fprintf(stderr, "unable to start the task runtime: %s\n", error ? error->message : "unknown error");
        std::abort();
    }
}

ThreadPoolRuntime::~ThreadPoolRuntime()
{
    // Not immediate, but waiting: tasks still queued are run before this returns.
    g_thread_pool_free(m_pool, FALSE, TRUE);
}

void ThreadPoolRuntime::post(bridge::Task task)
{
    auto* queued = new bridge::Task(std::move(task));
    handOff(queued);
    g_thread_pool_push(m_pool, queued, nullptr);
}

} // namespace shell
