"""A stand-in for NetworkManager's main object, on the bus named by DBUS_SYSTEM_BUS_ADDRESS.

Usage: fake_network_manager.py <initial state>
Reads commands from stdin: "state N" sets the State property (70: connected to the internet, 20: disconnected) with
the connectivity that goes with it, and emits the change both ways GLib's monitor listens for. Prints "ready" once it
owns the name.
"""
import sys
import threading

from gi.repository import Gio, GLib

NAME = "org.freedesktop.NetworkManager"
PATH = "/org/freedesktop/NetworkManager"
XML = f"""
<node>
  <interface name="{NAME}">
    <property name="State" type="u" access="read"/>
    <property name="Connectivity" type="u" access="read"/>
    <property name="Metered" type="u" access="read"/>
    <signal name="PropertiesChanged">
      <arg type="a{{sv}}" name="properties"/>
    </signal>
  </interface>
</node>
"""

CONNECTIVITY_NONE = 1
CONNECTIVITY_FULL = 4
properties = {}
loop = GLib.MainLoop()
connection = None


def set_state(state):
    properties["State"] = GLib.Variant("u", state)
    properties["Connectivity"] = GLib.Variant("u", CONNECTIVITY_FULL if state >= 70 else CONNECTIVITY_NONE)
    properties["Metered"] = GLib.Variant("u", 4)


def on_get_property(conn, sender, path, interface, name):
    return properties[name]


def on_bus(conn, name):
    global connection
    connection = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object(PATH, info, None, on_get_property, None)


def on_name(conn, name):
    print("ready", flush=True)


def emit(state):
    set_state(state)
    changed = {"State": properties["State"], "Connectivity": properties["Connectivity"]}
    # The standard signal updates the monitor's cached values; NetworkManager's own one makes it look at them.
    connection.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                           GLib.Variant("(sa{sv}as)", (NAME, changed, [])))
    connection.emit_signal(None, PATH, NAME, "PropertiesChanged", GLib.Variant("(a{sv})", (changed,)))
    connection.flush_sync(None)
    print("sent", flush=True)


def read_commands():
    for line in sys.stdin:
        parts = line.split()
        if parts[:1] == ["state"]:
            GLib.idle_add(emit, int(parts[1]))
    GLib.idle_add(loop.quit)


set_state(int(sys.argv[1]))
Gio.bus_own_name(Gio.BusType.SYSTEM, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
threading.Thread(target=read_commands, daemon=True).start()
loop.run()
