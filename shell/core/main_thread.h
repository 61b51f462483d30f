#pragma once
// The main thread: which one it is, and how work reaches it from any thread.

#include <functional>
#include <memory>

#include <glib.h>

#include "shell/core/gref.h"

namespace shell {

/// Records the calling thread as the main thread; first thing in main().
void recordMainThread();
bool isMainThread();

/// Queues the task on the default main context; it always queues, even on the main thread, so tasks run in the
/// order they were posted and never re-enter the caller. Safe to call from any thread.
void runOnMainThread(std::function<void()> task, int priority = G_PRIORITY_DEFAULT);

/// Destroys the object on a later turn of the main loop, in order with the tasks queued before it: for an object
/// whose own signal handler is still on the stack. Main thread.
template <typename T> void deleteSoon(std::unique_ptr<T> object)
{
    g_idle_add_full(
        G_PRIORITY_DEFAULT, +[](gpointer) noexcept -> gboolean { return G_SOURCE_REMOVE; }, object.release(), destroyOwned<T>);
}

} // namespace shell
