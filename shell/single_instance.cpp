/*
 * Makes sure one program serves a data store by means of a file lock, with a Unix socket for later
 * starts to reach it. claim() either wins the lock and binds the socket, or finds the lock taken,
 * sends an activation message and returns nullptr. After listen(), the GLib main loop drives the
 * rest: onConnection() accepts and checks a peer, and onConnectionReadable() gathers its message
 * and calls the callback with the token. The lock must be held before the socket path is touched,
 * and let go of last.
 */
#include "shell/single_instance.h"

#include "shell/core/gref.h"
#include "shell/core/main_thread.h"

#include <glib-unix.h>
#include <glib.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr int kConnectAttempts = 16; // 50 ms apart: the first program binds its socket right after its lock
// Reading stops once the text is longer than this: in full reads of 256 bytes the sizes are 256,
// 512 and 768, so the third read is the last.
constexpr std::size_t kMaximumMessage = 600;

std::optional<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The terminating zero must fit too: with the 108 bytes of Linux, a path of 107 characters is
    // the longest accepted.
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Tells the first program to show its window; false when nobody answered.
bool handOver(const std::string& socketPath)
{
    const std::optional<sockaddr_un> address = socketAddress(socketPath);
    if (!address)
        return false;
    const char* token = g_getenv("XDG_ACTIVATION_TOKEN");
    // A variable that is set but empty counts as missing.
    if (!token || !*token)
        token = g_getenv("DESKTOP_STARTUP_ID");
    // The token is tried out first: if the message built from it does not parse again, the request
    // goes without it, so a malformed token does not cost the user the window.
    const std::string message = activationMessage(token && activationToken(activationMessage(token)) ? token : "");
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        // Each attempt takes a new socket, since the state of one whose connect failed is
        // unspecified.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            // MSG_NOSIGNAL turns a peer that has already closed into an error instead of a SIGPIPE
            // that would end this process. A partial send counts as failure and is not tried
            // again.
            const bool isSent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
            ::close(fd);
            return isSent;
        }
        ::close(fd);
        g_usleep(gulong(50) * 1000);
    }
    return false;
}

int listeningSocket(const std::string& path)
{
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address)
        return -1;
    // Non-blocking, so that an accept with nobody waiting returns at once instead of stalling the
    // main loop.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // A socket left by a program that crashed: the lock says that nobody serves it any more.
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One later start's request, read as it comes, then handed on.
struct Connection {
    int fd;
    std::string text;
    std::function<void(const std::string&)>* activate;
};

gboolean onConnectionReadable(int fd, GIOCondition, gpointer data) noexcept
{
    auto* connection = static_cast<Connection*>(data);
    char buffer[256];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // Nothing to read yet, or interrupted: the source stays and is called again.
    if (count < 0 && (errno == EAGAIN || errno == EINTR))
        return G_SOURCE_CONTINUE;
    // A newline or too much text ends the message; so does a count of 0 (the peer closed) or a
    // read error, and then whatever has arrived is parsed.
    if (count > 0) {
        connection->text.append(buffer, std::size_t(count));
        if (connection->text.size() <= kMaximumMessage && connection->text.back() != '\n')
            return G_SOURCE_CONTINUE;
    }
    if (std::optional<std::string> token = activationToken(connection->text))
        (*connection->activate)(*token);
    // Removing the source runs its destroy function, which closes the descriptor and frees the
    // Connection.
    return G_SOURCE_REMOVE;
}

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& dataDirectory, std::string_view identifier)
{
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    struct stat info;
    // A relative, missing or non-directory value is treated as if the variable were not set.
    const bool hasRuntime = runtime && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode);
    const InstancePaths paths = instancePaths(hasRuntime ? std::optional<std::string_view>(runtime) : std::nullopt, dataDirectory, identifier);
    if (hasRuntime) {
        GCharPtr folder(g_path_get_dirname(paths.lock.c_str()));
        g_mkdir_with_parents(folder.get(), 0700);
    }
    // The flock is what counts, not the file's existence, so a file left from an earlier run does
    // no harm. O_CLOEXEC matters: a child program that inherited the descriptor would keep the
    // lock after this process ends.
    const int lock = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        std::fprintf(stderr, "brenvo-desktop: no lock for the data store (%s: %s); a second start would open a second window\n",
            paths.lock.c_str(), std::strerror(errno));
        // With -1 for both descriptors, listen() adds no source and the destructor has nothing to
        // release.
        return std::make_unique<SingleInstance>(Held {}, -1, -1, std::string());
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        if (!handOver(paths.socket))
            std::fprintf(stderr, "brenvo-desktop: already running on this data store, and it did not answer\n");
        return nullptr;
    }
    return std::make_unique<SingleInstance>(Held {}, lock, listeningSocket(paths.socket), paths.socket);
}

SingleInstance::SingleInstance(Held, int lock, int socket, std::string socketPath)
    : m_lock(lock)
    , m_socket(socket)
    , m_socketPath(std::move(socketPath))
{
}

// The socket file goes while the lock is still held. The other way round, a new start could take
// the lock and bind its own socket, which this unlink would then remove.
SingleInstance::~SingleInstance()
{
    if (m_source)
        g_source_remove(m_source);
    if (m_socket >= 0) {
        ::unlink(m_socketPath.c_str());
        ::close(m_socket);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

void SingleInstance::listen(std::function<void(const std::string&)> activate)
{
    assert(isMainThread());
    m_activate = std::move(activate);
    if (m_socket < 0)
        return;
    m_source = g_unix_fd_add(
        m_socket, G_IO_IN, +[](int, GIOCondition, gpointer self) noexcept -> gboolean {
            static_cast<SingleInstance*>(self)->onConnection();
            return G_SOURCE_CONTINUE;
        },
        this);
}

void SingleInstance::onConnection()
{
    // One connection per call is enough: the main loop calls again while others are waiting.
    const int fd = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // Only the same user's own starts may ask: the socket's folder is private, and the peer is checked all the same.
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    // Ownership of the Connection passes to the source. Hang-up and error also lead to a read,
    // whose result then ends the source.
    g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), onConnectionReadable,
        std::make_unique<Connection>(Connection { fd, {}, &m_activate }).release(), +[](gpointer data) noexcept {
            std::unique_ptr<Connection> connection(static_cast<Connection*>(data));
            ::close(connection->fd);
        });
}

} // namespace shell
