"""A stand-in for the desktop portal's Inhibit interface, on the bus named by DBUS_SESSION_BUS_ADDRESS.

Prints "ready" once it owns the name, then one line per event: "inhibit FLAGS REASON" for a call, "closed" when the
caller closes the request it got, "gone" when the caller leaves the bus while it still holds one.
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.Inhibit">
    <method name="Inhibit">
      <arg type="s" name="window" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>
"""
nodes = Gio.DBusNodeInfo.new_for_xml(XML)
held = {}  # request path -> sender


def say(text):
    print(text, flush=True)


def on_request_call(conn, sender, path, interface, method, params, invocation):
    if held.pop(path, None) is not None:
        say("closed")
    invocation.return_value(None)


def on_inhibit_call(conn, sender, path, interface, method, params, invocation):
    window, flags, options = params.unpack()
    request = f"/org/freedesktop/portal/desktop/request/{len(held) + 1}"
    conn.register_object(request, nodes.interfaces[1], on_request_call, None, None)
    held[request] = sender
    say(f"inhibit {flags} {options.get('reason', '')}")
    conn.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
                          sender, Gio.DBusSignalFlags.NONE, on_owner_changed, None)
    invocation.return_value(GLib.Variant("(o)", (request,)))


def on_owner_changed(conn, sender, path, interface, signal, params, data):
    name, old, new = params.unpack()
    if new:
        return
    for request, holder in list(held.items()):
        if holder == name:
            del held[request]
            say("gone")


def on_bus(conn, name):
    conn.register_object("/org/freedesktop/portal/desktop", nodes.interfaces[0], on_inhibit_call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_bus,
                 lambda conn, name: say("ready"), None)
GLib.MainLoop().run()
