/*
 * Keeps one thread's id to compare callers with, and posts heap-held tasks as one-shot idle
 * sources on GLib's default main context.
 */
#include "shell/core/main_thread.h"

#include "shell/core/handoff.h"

#include <thread>

namespace shell {

namespace {
// Holds no thread's id until recordMainThread() runs, so isMainThread() is false everywhere before
// that.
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
    auto queued = std::make_unique<Task>(std::move(task));
    handOff(queued.get());
    g_idle_add_full(
        priority,
        +[](gpointer data) noexcept -> gboolean {
            takeOver(data);
            (*static_cast<Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        queued.release(), destroyOwned<Task>);
}

} // namespace shell
