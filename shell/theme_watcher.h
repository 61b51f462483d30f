#pragma once
// The desktop's light/dark preference, read from the desktop portal on the session bus.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "config/app_config.h"

struct DBusConnection;

namespace shell {

/// One "Read" of the portal's color-scheme on a private connection (5000 ms at most); nullopt when the bus,
/// the portal or the answer's type fails.
std::optional<config::Theme> queryColorScheme();

/// Watches "SettingChanged" on a thread of its own; each change reaches onChange on the main thread, while the
/// watcher lives. Destroying it closes its connection and joins the thread. Main thread.
class ThemeWatcher {
public:
    using OnChange = std::function<void(config::Theme)>;

    /// nullptr, and nothing started, when the bus or the match rule cannot be set up.
    static std::unique_ptr<ThemeWatcher> start(OnChange);

    struct CloseConnection {
        void operator()(DBusConnection*) const;
    };
    using Connection = std::unique_ptr<DBusConnection, CloseConnection>;
    /// Watches on a connection that start() has set up.
    ThemeWatcher(Connection, int socket, OnChange);
    ~ThemeWatcher();
    ThemeWatcher(const ThemeWatcher&) = delete;
    ThemeWatcher& operator=(const ThemeWatcher&) = delete;

private:
    void watch();

    Connection m_connection;
    int m_socket = -1; // the connection's, shut down to wake the thread
    // Tasks posted to the main thread reach the callback through this; it goes with the watcher.
    std::shared_ptr<OnChange> m_onChange;
    std::atomic<bool> m_isStopping = false;
    std::thread m_thread; // last: it starts once the members above are set
};

} // namespace shell
