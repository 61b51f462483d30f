#include "shell/core/sandbox_probe.h"

#include "shell/core/gref.h"
#include "shell/core/main_thread.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

// The namespaces and the mounts that the engine asks of bubblewrap and that may be missing (the engine's others
// are optional binds).
const char* const kProbeArguments[] = { "--unshare-uts", "--unshare-pid", "--unshare-net", "--ro-bind", "/", "/", "--dev",
    "/dev", "--proc", "/proc", "--ro-bind", "/sys/block", "/sys/block", "--ro-bind", "/sys/bus", "/sys/bus", "--ro-bind",
    "/sys/class", "/sys/class", "--ro-bind", "/sys/dev", "/sys/dev", "--ro-bind", "/sys/devices", "/sys/devices", "--",
    "true" };

// The engine makes /var/tmp a link in the sandbox, which a bind of a directory below it would first have to make a
// directory: bubblewrap then ends ("Can't make symlink at /var/tmp: File exists"), whether or not the directory
// exists yet when we look.
bool isBelowVarTmp(const std::string& directory)
{
    const GCharPtr canonical(g_canonicalize_filename(directory.c_str(), "/"));
    const std::string_view path = canonical.get();
    return path == "/var/tmp" || path.starts_with("/var/tmp/");
}

// What the engine meets at a user directory when it starts a web process. Nothing there yet: it binds nothing there
// (the program may make the directory later; below a file it could not). A directory: it binds paths below it,
// following the links on the way, so the probe binds the directory by the path the links lead to. Anything else (a
// file, or a path that runs through one or cannot be followed): the engine's bind fails and the web process dies.
struct UserDirectory {
    std::string bound;                  // the path to bind, when there is one
    std::optional<std::string> failure; // why the engine cannot bind it
};

UserDirectory inspect(const std::string& directory)
{
    char* canonical = ::realpath(directory.c_str(), nullptr);
    if (!canonical) {
        if (errno == ENOENT)
            return { directory, std::nullopt };
        return { {}, directory + ": " + std::strerror(errno) };
    }
    std::string path = canonical;
    std::free(canonical);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return { {}, directory + ": " + std::strerror(errno) };
    if (!S_ISDIR(info.st_mode))
        return { {}, directory + ": " + std::strerror(ENOTDIR) };
    return { path, std::nullopt };
}

std::string firstLine(std::string text)
{
    text = text.substr(0, text.find('\n'));
    return text.empty() ? "no reason given" : text;
}

} // namespace

std::optional<std::string> unreachableDisplay(std::string_view display, const std::function<bool(const std::string&)>& isSocket)
{
    // [host]:number[.screen]; the host "unix", or none, is the local socket, a host that is a path names the socket.
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view host = display.substr(0, colon);
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::string socket;
    if (host.empty() || host == "unix")
        socket = "/tmp/.X11-unix/X" + std::string(number);
    else if (host.starts_with('/'))
        socket = std::string(host);
    else
        return std::nullopt;
    if (isSocket(socket))
        return std::nullopt;
    return "DISPLAY " + std::string(display) + ": no socket " + socket + " to bind in (an abstract socket is out of the sandbox's reach)";
}

SandboxProbe::SandboxProbe(const std::vector<std::string>& userDirectories, std::string bubblewrap, const std::string& dbusProxy)
{
    std::vector<std::string> bound;
    for (const std::string& directory : userDirectories) {
        UserDirectory inspected = inspect(directory);
        if (isBelowVarTmp(directory) || isBelowVarTmp(inspected.bound)) {
            m_result = std::optional<std::string>(directory + ": below /var/tmp, which the sandbox replaces");
            return;
        }
        if (inspected.failure) {
            m_result = std::optional<std::string>(std::move(*inspected.failure));
            return;
        }
        bound.push_back(std::move(inspected.bound));
    }
    if (::access(dbusProxy.c_str(), X_OK) != 0) {
        m_result = std::optional<std::string>(dbusProxy + ": " + std::strerror(errno));
        return;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_result = std::optional<std::string>(std::string("pipe: ") + std::strerror(errno));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    // The engine's binds below the user's directories are optional: a missing one is skipped, but one below a file
    // ends bubblewrap. An optional bind of "<directory>/." fails alike.
    static const std::string kTry = "--ro-bind-try";
    std::vector<std::string> below;
    for (const std::string& directory : bound)
        below.push_back(directory + "/.");
    std::vector<char*> argv { bubblewrap.data() };
    for (std::size_t i = 0; i < bound.size(); ++i) {
        argv.push_back(const_cast<char*>(kTry.c_str()));
        argv.push_back(below[i].data());
        argv.push_back(bound[i].data());
    }
    for (const char* argument : kProbeArguments)
        argv.push_back(const_cast<char*>(argument));
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, bubblewrap.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        m_pid = -1;
        m_result = std::optional<std::string>(bubblewrap + ": " + std::strerror(spawned));
        return;
    }
    m_errors = pipe[0];
}

SandboxProbe::~SandboxProbe()
{
    if (m_pid > 0)
        result();
}

const std::optional<std::string>& SandboxProbe::result()
{
    if (m_result)
        return *m_result;
    // Its standard error ends when it does; the few lines it may write fit the pipe.
    std::string errors;
    char chunk[512];
    ssize_t count;
    while ((count = ::read(m_errors, chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0)
            errors.append(chunk, std::size_t(count));
    }
    ::close(m_errors);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        m_result = std::optional<std::string>();
    else
        m_result = std::optional<std::string>(firstLine(std::move(errors)));
    return *m_result;
}

namespace {

std::optional<SandboxProbe>& sandboxProbe()
{
    static std::optional<SandboxProbe> probe;
    return probe;
}

bool isSocket(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

void startSandboxProbe()
{
    assert(isMainThread());
    if (sandboxProbe())
        return;
    std::vector<std::string> userDirectories;
    for (const char* directory : { g_get_home_dir(), g_get_user_data_dir(), g_get_user_config_dir(), g_get_user_cache_dir(),
             g_get_user_runtime_dir() }) {
        if (directory && directory[0] == '/')
            userDirectories.emplace_back(directory);
    }
    sandboxProbe().emplace(std::move(userDirectories));
}

// The web process runs in the engine's sandbox wherever the sandbox can start, and it sees no more of the machine
// than the engine itself binds into it (nothing of HOME is added). Where it cannot start, the program still runs,
// and says so once.
bool isSandboxAvailable(std::optional<std::string_view> x11Display)
{
    if (!sandboxProbe())
        startSandboxProbe();
    static const bool isAvailable = [x11Display] {
        std::optional<std::string> reason = sandboxProbe()->result();
        if (!reason && x11Display)
            reason = unreachableDisplay(*x11Display, isSocket);
        if (reason)
            std::fprintf(stderr, "brenvo-desktop: web content runs without the sandbox: %s\n", reason->c_str());
        // The engine binds the user's cache directory in only when it exists at the web process's start; the media
        // stack keeps its plugin registry there (the application directory's below it).
        else
            g_mkdir_with_parents(g_get_user_cache_dir(), 0700);
        return !reason;
    }();
    return isAvailable;
}

} // namespace shell
