#pragma once
#include <functional>

#include <glib.h>

namespace shell {

/// Records the calling thread as the main thread; first thing in main().
void recordMainThread();
bool isMainThread();

/// Queues the task on the default main context; it always queues, even on the main thread, so tasks run in the
/// order they were posted and never re-enter the caller. Safe to call from any thread.
void runOnMainThread(std::function<void()> task, int priority = G_PRIORITY_DEFAULT);

} // namespace shell
