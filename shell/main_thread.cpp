/*
 * Remembers one thread's id for callers to be checked against, and queues tasks as idle sources of
 * GLib's default main context instead of running them inside the call.
 */
#include "shell/main_thread.h"

#include "shell/core/handoff.h"

#include <thread>

namespace shell {

namespace {
std::thread::id s_mainThread;
}

void recordMainThread()
{
    s_mainThread = std::this_thread::get_id();
}

bool isMainThread()
{
    return std::this_thread::get_id() == s_mainThread;
}

void runOnMainThread(std::function<void()> task, int priority)
{
    using Task = std::function<void()>;
    auto* queued = new Task(std::move(task));
    handOff(queued);
    g_idle_add_full(priority,
        +[](gpointer data) -> gboolean {
            takeOver(data);
            (*static_cast<Task*>(data))();
            // Each source runs once; the destroy notify then frees the task.
            return G_SOURCE_REMOVE;
        },
        queued, +[](gpointer data) { delete static_cast<Task*>(data); });
}

} // namespace shell
