#include "shell/theme_watcher.h"

#include "shell/core/color_scheme.h"
#include "shell/main_thread.h"

#include <cstring>
#include <thread>

#include <dbus/dbus.h>

namespace shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr int kTimeoutMs = 5000;

struct ConnectionDeleter {
    void operator()(DBusConnection* c) const
    {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionDeleter>;

struct MessageDeleter {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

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

bool startThemeWatcher(std::function<void(config::Theme)> onChange)
{
    dbus_threads_init_default();
    Connection connection = openPrivateSessionBus();
    if (!connection)
        return false;
    Message addMatch(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch"));
    const char* rule = "type='signal',interface='org.freedesktop.portal.Settings',member='SettingChanged'";
    dbus_message_append_args(addMatch.get(), DBUS_TYPE_STRING, &rule, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    Message reply(dbus_connection_send_with_reply_and_block(connection.get(), addMatch.get(), kTimeoutMs, &error));
    dbus_error_free(&error);
    if (!reply)
        return false;

    // The thread owns its connection and posts plain values; it runs until the process ends.
    std::thread([connection = std::move(connection), onChange = std::move(onChange)]() mutable {
        while (dbus_connection_read_write(connection.get(), kTimeoutMs)) {
            while (Message message { dbus_connection_pop_message(connection.get()) }) {
                if (auto theme = themeOfSettingChanged(message.get()))
                    runOnMainThread([onChange, theme = *theme] { onChange(theme); });
            }
        }
    }).detach();
    return true;
}

} // namespace shell
