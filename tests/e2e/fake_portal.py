"""A stand-in for the desktop portal's Settings interface, on the bus named by DBUS_SESSION_BUS_ADDRESS.

Usage: fake_portal.py <initial color-scheme> [wrong-type]
Reads commands from stdin: "set N" emits SettingChanged with color-scheme N. Prints "ready" once it owns the name.
"""
import sys
import threading

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>
"""

scheme = int(sys.argv[1])
wrong_type = len(sys.argv) > 2 and sys.argv[2] == "wrong-type"
loop = GLib.MainLoop()
connection = None


def on_call(conn, sender, path, interface, method, params, invocation):
    namespace, key = params.unpack()
    if (namespace, key) != ("org.freedesktop.appearance", "color-scheme"):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        return
    inner = GLib.Variant("s", "dark") if wrong_type else GLib.Variant("u", scheme)
    invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", inner),)))


def on_bus(conn, name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object("/org/freedesktop/portal/desktop", info, on_call, None, None)


def on_name(conn, name):
    print("ready", flush=True)


def emit(value):
    connection.emit_signal(None, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
                           GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme", GLib.Variant("u", value))))
    connection.flush_sync(None)
    print("sent", flush=True)


def read_commands():
    for line in sys.stdin:
        parts = line.split()
        if parts[:1] == ["set"]:
            GLib.idle_add(emit, int(parts[1]))
    GLib.idle_add(loop.quit)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
threading.Thread(target=read_commands, daemon=True).start()
loop.run()
