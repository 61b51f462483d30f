#pragma once
// One program per data store: two programs on one store lose each other's local storage (the second's writes were
// gone at the next start in our runs), so a second start hands over to the first and ends.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/instance_paths.h"

namespace shell {

/// The first program of a data store holds its lock for as long as it runs; the kernel lets go of it when the process
/// ends in any way, so a crashed program never blocks the next start.
class SingleInstance {
public:
    /// The lock when this is the first program on the store; nullptr when another one holds it, which has then been
    /// asked to show its window. A lock that cannot be made at all (no place to put it) lets the program run.
    static std::unique_ptr<SingleInstance> claim(const std::string& dataDirectory, std::string_view identifier);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /// From now on, on the main loop: a later start's request calls `activate` with its token. Main thread.
    void listen(std::function<void(const std::string& token)> activate);

    struct Held { }; // made by claim() only
    SingleInstance(Held, int lock, int socket, std::string socketPath);

private:
    void onConnection();

    int m_lock;
    int m_socket; // -1 without one: later starts then end without raising the window
    std::string m_socketPath;
    unsigned m_source = 0;
    std::function<void(const std::string&)> m_activate;
};

} // namespace shell
