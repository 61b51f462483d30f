/*
 * Reads the desktop's color scheme through the portal, once with queryColorScheme() or
 * continuously with ThemeWatcher. Both open a private session bus connection and decode the value
 * with readColorScheme(). start() subscribes to the signal before the watcher's thread exists;
 * from then on that thread reads the connection, filters the messages and posts each theme to the
 * main thread. The destructor wakes and joins the thread before the connection is closed.
 */
#include "shell/theme_watcher.h"

#include "shell/core/color_scheme.h"
#include "shell/core/main_thread.h"

#include <cstring>
#include <sys/socket.h>

#include <dbus/dbus.h>

namespace shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// Limits each blocking call, and also each wait in watch(), which then looks at the stop flag
// again.
constexpr int kTimeoutMs = 5000;

using Connection = ThemeWatcher::Connection;

struct MessageDeleter {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

// A private connection has a single owner that may close it; libdbus forbids closing a shared one.
Connection openPrivateSessionBus()
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection)
        return nullptr;
    // The process goes on when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    return Connection(connection);
}

// The value sits in one or two levels of variant; anything but a uint32 inside is no answer.
std::optional<std::uint32_t> readColorScheme(DBusMessageIter* iter)
{
    // Three passes allow two variants around the number: variant, variant, uint32 is read in the
    // third pass, while a third variant ends the loop without an answer.
    for (int level = 0; level < 3; ++level) {
        int type = dbus_message_iter_get_arg_type(iter);
        if (type == DBUS_TYPE_UINT32) {
            dbus_uint32_t value = 0;
            dbus_message_iter_get_basic(iter, &value);
            return value;
        }
        if (type != DBUS_TYPE_VARIANT)
            return std::nullopt;
        DBusMessageIter inner;
        dbus_message_iter_recurse(iter, &inner);
        *iter = inner;
    }
    return std::nullopt;
}

// Expects namespace, key and value in that order. The loop checks the first two and leaves the
// iterator on the value; a signal that ends before it is refused by dbus_message_iter_next().
std::optional<config::Theme> themeOfSettingChanged(DBusMessage* message)
{
    if (!dbus_message_is_signal(message, kSettingsInterface, "SettingChanged"))
        return std::nullopt;
    DBusMessageIter iter;
    if (!dbus_message_iter_init(message, &iter))
        return std::nullopt;
    for (const char* expected : { kNamespace, kKey }) {
        if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING)
            return std::nullopt;
        const char* text = nullptr;
        dbus_message_iter_get_basic(&iter, &text);
        if (std::strcmp(text, expected) != 0 || !dbus_message_iter_next(&iter))
            return std::nullopt;
    }
    auto value = readColorScheme(&iter);
    if (!value)
        return std::nullopt;
    return themeFromColorScheme(*value);
}

} // namespace

std::optional<config::Theme> queryColorScheme()
{
    // Done before the connection is opened, so that libdbus has its locks when several threads use
    // it.
    dbus_threads_init_default();
    Connection connection = openPrivateSessionBus();
    if (!connection)
        return std::nullopt;
    Message call(dbus_message_new_method_call(kPortalName, kPortalPath, kSettingsInterface, "Read"));
    if (!call)
        return std::nullopt;
    const char* nameSpace = kNamespace;
    const char* key = kKey;
    dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &nameSpace, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    // Blocks the calling thread until the answer or the timeout; an error reply also gives null
    // here.
    Message reply(dbus_connection_send_with_reply_and_block(connection.get(), call.get(), kTimeoutMs, &error));
    dbus_error_free(&error);
    if (!reply)
        return std::nullopt;
    DBusMessageIter iter;
    if (!dbus_message_iter_init(reply.get(), &iter))
        return std::nullopt;
    auto value = readColorScheme(&iter);
    if (!value)
        return std::nullopt;
    return themeFromColorScheme(*value);
}

void ThemeWatcher::CloseConnection::operator()(DBusConnection* connection) const
{
    // libdbus wants a private connection closed before its last reference is dropped.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

std::unique_ptr<ThemeWatcher> ThemeWatcher::start(OnChange onChange)
{
    dbus_threads_init_default();
    Connection connection = openPrivateSessionBus();
    if (!connection)
        return nullptr;
    // The bus delivers broadcast signals only to connections with a matching rule. Waiting for the
    // reply shows a refused rule here, before a thread is started.
    Message addMatch(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch"));
    // The rule lets through changes of every setting; themeOfSettingChanged() picks out the color
    // scheme.
    const char* rule = "type='signal',interface='org.freedesktop.portal.Settings',member='SettingChanged'";
    dbus_message_append_args(addMatch.get(), DBUS_TYPE_STRING, &rule, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(connection.get(), addMatch.get(), kTimeoutMs, &error));
    dbus_error_free(&error);
    int socket = -1;
    if (!reply || !dbus_connection_get_socket(connection.get(), &socket))
        return nullptr;
    return std::make_unique<ThemeWatcher>(std::move(connection), socket, std::move(onChange));
}

ThemeWatcher::ThemeWatcher(Connection connection, int socket, OnChange onChange)
    : m_connection(std::move(connection))
    , m_socket(socket)
    , m_onChange(std::make_shared<OnChange>(std::move(onChange)))
    , m_thread([this] { watch(); })
{
}

ThemeWatcher::~ThemeWatcher()
{
    // The thread waits in the connection's poll: shutting the socket down ends the wait at once, and the connection
    // then reads as disconnected. The flag covers a wait that starts after the shutdown.
    m_isStopping = true;
    ::shutdown(m_socket, SHUT_RDWR);
    // watch() uses the connection and the flag, so the members may be destroyed only after the
    // thread has ended.
    m_thread.join();
}

// The thread reads with its own connection and posts plain values.
void ThemeWatcher::watch()
{
    // Posted tasks hold the callback weakly: one that runs after the watcher is gone finds it
    // expired and does nothing.
    std::weak_ptr<OnChange> onChange = m_onChange;
    // Returns true after a mere timeout, and false once the connection is closed, which ends the
    // thread.
    while (!m_isStopping && dbus_connection_read_write(m_connection.get(), kTimeoutMs)) {
        // One read can bring several messages, so the queue is emptied before waiting again.
        // Messages that are not a theme change are dropped.
        while (Message message { dbus_connection_pop_message(m_connection.get()) }) {
            if (auto theme = themeOfSettingChanged(message.get())) {
                runOnMainThread([onChange, theme = *theme] {
                    if (auto callback = onChange.lock())
                        (*callback)(theme);
                });
            }
        }
    }
}

} // namespace shell
