#pragma once
// Whether the engine's web-process sandbox can start on this machine.
//
// The engine starts every web process under bubblewrap, in new mount, PID, network and UTS namespaces (and a new
// user namespace when it does not run as root), with the D-Bus proxy beside it. Where the kernel refuses those
// namespaces (containers without user namespaces, a chroot) the engine cannot start a web process at all and the
// program dies. The same happens when a directory of the user's that the engine binds in (data, configuration, cache,
// runtime, home) lies below something that is not a directory, or below /var/tmp. So one run of bubblewrap, asking for the same
// namespaces and mounts, decides at start-up.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace shell {

/// The programs the engine runs, at the paths compiled into it.
inline constexpr std::string_view kBubblewrap = "/usr/bin/bwrap";
inline constexpr std::string_view kDbusProxy = "/usr/bin/xdg-dbus-proxy";

/// Whether the sandboxed web process could open the X display that DISPLAY names: nothing when it can, else why not.
/// The web process has a network namespace of its own, so it reaches a local display only through the server's
/// socket file (/tmp/.X11-unix/X<n>), which the engine binds in: a server that offers only its abstract socket (a
/// container or chroot that does not share /tmp/.X11-unix) is out of its reach. A display on a host is reached over
/// TCP, which works. `isSocket` tells whether a path is a socket.
std::optional<std::string> unreachableDisplay(std::string_view display, const std::function<bool(const std::string&)>& isSocket);

class SandboxProbe {
public:
    /// Starts the run in the background; it takes a few milliseconds, while the program starts. `userDirectories`
    /// are the user's base directories, below which the engine binds paths when they exist.
    explicit SandboxProbe(const std::vector<std::string>& userDirectories, std::string bubblewrap = std::string(kBubblewrap),
        const std::string& dbusProxy = std::string(kDbusProxy));
    ~SandboxProbe();
    SandboxProbe(const SandboxProbe&) = delete;
    SandboxProbe& operator=(const SandboxProbe&) = delete;

    /// Waits for the run the first time. nullopt when the sandbox can start; otherwise why not, in one line.
    const std::optional<std::string>& result();

private:
    pid_t m_pid = -1;
    int m_errors = -1; // the run's standard error
    std::optional<std::optional<std::string>> m_result;
};

/// Starts deciding, for the program's one probe, whether web processes can run in the engine's sandbox, with the
/// user's base directories. Call once, early in start-up, before any web context exists. Main thread.
void startSandboxProbe();

/// Whether they can (the probe is started first if it was not); waits for the probe the first time, and says once
/// on standard error why not. `x11Display` is the X display the web process will open (DISPLAY, where the program's
/// own display is X11): it must be one the sandbox can reach (see unreachableDisplay). Main thread.
bool isSandboxAvailable(std::optional<std::string_view> x11Display);

} // namespace shell
