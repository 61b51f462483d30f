#pragma once
// The task runtime on a GLib thread pool: where asynchronous commands and event tasks run.

#include <memory>

#include <glib.h>

#include "bridge/task_runtime.h"

namespace shell {

class ThreadPoolRuntime final : public bridge::TaskRuntime {
public:
    explicit ThreadPoolRuntime(int workers = 4);
    /// Waits for the queued tasks to finish.
    ~ThreadPoolRuntime() override;
    ThreadPoolRuntime(const ThreadPoolRuntime&) = delete;
    ThreadPoolRuntime& operator=(const ThreadPoolRuntime&) = delete;

    /// Any thread. The task runs on a worker; it must not touch GTK (post to the main thread for that).
    void post(bridge::Task) override;

private:
    // Freed waiting for every queued task to run.
    struct FreePool {
        void operator()(GThreadPool*) const;
    };
    std::unique_ptr<GThreadPool, FreePool> m_pool;
};

} // namespace shell
