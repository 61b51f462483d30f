#pragma once
// Where asynchronous work runs: a pool of worker threads, behind an interface so that the pure code needs no GLib.

#include <functional>

namespace bridge {

using Task = std::function<void()>;

class TaskRuntime {
public:
    virtual ~TaskRuntime() = default;
    /// Runs the task on a worker thread, some time later. Safe to call from any thread. Tasks must not throw.
    virtual void post(Task) = 0;
};

} // namespace bridge
