#!/usr/bin/python3
# A stand-in tray host for the tests: it runs the StatusNotifierWatcher on the session bus and
# prints one JSON line for each item that registers and each item whose bus name goes away.
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

WATCHER = "org.kde.StatusNotifierWatcher"
INTERFACE = """
<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
 </interface>
</node>
"""

items = {}


def tell(**message):
    print(json.dumps(message), flush=True)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method != "RegisterStatusNotifierItem":
        invocation.return_value(None)
        return
    (service,) = parameters.unpack()
    # An item names either its bus name (objects at the usual path) or an object path.
    name, item_path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
    key = name + item_path
    invocation.return_value(None)
    if key in items:
        return

    def vanished(*_):
        Gio.bus_unwatch_name(items.pop(key))
        tell(event="unregistered", service=name, path=item_path)

    items[key] = Gio.bus_watch_name_on_connection(connection, name, Gio.BusNameWatcherFlags.NONE, None, vanished)
    tell(event="registered", service=name, path=item_path, sender=sender)


def on_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", list(items))
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_property, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(
        connection, WATCHER, Gio.BusNameOwnerFlags.NONE,
        lambda *_: tell(event="ready"),
        lambda *_: (tell(event="lost"), loop.quit()))
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
