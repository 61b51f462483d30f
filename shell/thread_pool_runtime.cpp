#include "shell/thread_pool_runtime.h"

#include "shell/core/gref.h"
#include "shell/core/handoff.h"

#include "base/fatal.h"

#include <string>

namespace shell {

ThreadPoolRuntime::ThreadPoolRuntime(int workers)
{
    GError* rawError = nullptr;
    m_pool = g_thread_pool_new(
        +[](gpointer data, gpointer) {
            takeOver(data);
            auto* task = static_cast<bridge::Task*>(data);
            (*task)();
            delete task;
        },
        nullptr, workers, FALSE, &rawError);
    GErrorPtr error(rawError);
    // Only an exclusive pool can fail to start its threads; this one is shared.
    if (!m_pool)
        base::fatal(std::string("unable to start the task runtime: ") + (error ? error->message : "unknown error"));
}

ThreadPoolRuntime::~ThreadPoolRuntime()
{
    g_thread_pool_free(m_pool, FALSE, TRUE);
}

void ThreadPoolRuntime::post(bridge::Task task)
{
    auto* queued = new bridge::Task(std::move(task));
    handOff(queued);
    g_thread_pool_push(m_pool, queued, nullptr);
}

} // namespace shell
