#!/usr/bin/python3
# A stand-in desktop secret store for the tests: the Secret Service on the session bus, with one
# default collection, "plain" transfer only, kept in memory. Run with "locked" to have the
# collection locked. It prints one JSON line for each item created and each unlock asked for,
# before it answers, so a caller that has its answer has the line too. A new one takes the name
# over from one still running; told to stop (SIGTERM), it gives the name back before it ends.
import json
import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

ROOT = "/org/freedesktop/secrets"
COLLECTION = ROOT + "/collection/login"
SESSION = ROOT + "/session/1"
INTERFACES = """
<node>
 <interface name="org.freedesktop.Secret.Service">
  <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
   <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
  <method name="SearchItems"><arg type="a{ss}" direction="in"/>
   <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
  <method name="Unlock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
  <method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
   <arg type="a{o(oayays)}" direction="out"/></method>
  <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  <property name="Collections" type="ao" access="read"/>
 </interface>
 <interface name="org.freedesktop.Secret.Collection">
  <method name="CreateItem"><arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/>
   <arg type="b" direction="in"/><arg type="o" direction="out"/><arg type="o" direction="out"/></method>
  <property name="Items" type="ao" access="read"/>
  <property name="Label" type="s" access="read"/>
  <property name="Locked" type="b" access="read"/>
  <property name="Created" type="t" access="read"/>
  <property name="Modified" type="t" access="read"/>
 </interface>
 <interface name="org.freedesktop.Secret.Item">
  <method name="GetSecret"><arg type="o" direction="in"/><arg type="(oayays)" direction="out"/></method>
  <property name="Attributes" type="a{ss}" access="read"/>
  <property name="Label" type="s" access="read"/>
  <property name="Locked" type="b" access="read"/>
  <property name="Created" type="t" access="read"/>
  <property name="Modified" type="t" access="read"/>
 </interface>
 <interface name="org.freedesktop.Secret.Session"><method name="Close"/></interface>
</node>
"""
node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
locked = sys.argv[1:] == ["locked"]
items = {}  # path: {"attributes", "label", "secret", "type"}


def tell(**message):
    print(json.dumps(message), flush=True)


def secret(path):
    item = items[path]
    return (SESSION, b"", item["secret"], item["type"])


def on_call(connection, sender, path, interface, method, parameters, invocation):
    args = parameters.unpack()
    if method == "OpenSession":
        if args[0] != "plain":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", "plain only")
            return
        invocation.return_value(GLib.Variant("(vo)", (GLib.Variant("s", ""), SESSION)))
    elif method == "SearchItems":
        found = [p for p, item in items.items() if args[0].items() <= item["attributes"].items()]
        invocation.return_value(GLib.Variant("(aoao)", ([] if locked else found, found if locked else [])))
    elif method == "Unlock":
        tell(event="unlock")
        invocation.return_value(GLib.Variant("(aoo)", ([], "/")))
    elif method == "GetSecrets":
        found = {} if locked else {p: secret(p) for p in args[0] if p in items}
        invocation.return_value(GLib.Variant("(a{o(oayays)})", (found,)))
    elif method == "ReadAlias":
        invocation.return_value(GLib.Variant("(o)", (COLLECTION if args[0] == "default" else "/",)))
    elif method == "CreateItem":
        if locked:
            invocation.return_dbus_error("org.freedesktop.Secret.Error.IsLocked", "locked")
            return
        properties, (_, _, value, content_type), _ = args
        item_path = f"{COLLECTION}/{len(items) + 1}"
        attributes = properties.get("org.freedesktop.Secret.Item.Attributes", {})
        items[item_path] = dict(attributes=attributes, label=properties.get("org.freedesktop.Secret.Item.Label", ""),
                                secret=bytes(value), type=content_type)
        connection.register_object(item_path, node.interfaces[2], on_call, on_property, None)
        tell(event="created", attributes=attributes)
        invocation.return_value(GLib.Variant("(oo)", (item_path, "/")))
    elif method == "GetSecret":
        invocation.return_value(GLib.Variant("((oayays))", (secret(path),)))
    else:
        invocation.return_value(None)


def on_property(connection, sender, path, interface, name):
    if path == ROOT:
        return GLib.Variant("ao", [COLLECTION])
    if path == COLLECTION:
        values = dict(Items=GLib.Variant("ao", list(items)), Label=GLib.Variant("s", "Login"),
                      Locked=GLib.Variant("b", locked))
    else:
        item = items[path]
        values = dict(Attributes=GLib.Variant("a{ss}", item["attributes"]), Label=GLib.Variant("s", item["label"]),
                      Locked=GLib.Variant("b", locked))
    return values.get(name, GLib.Variant("t", 0))


def main():
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for path, interface in ((ROOT, 0), (COLLECTION, 1), (SESSION, 3)):
        connection.register_object(path, node.interfaces[interface], on_call, on_property, None)
    loop = GLib.MainLoop()

    def stop():
        connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
                             GLib.Variant("(s)", ("org.freedesktop.secrets",)), None, Gio.DBusCallFlags.NONE, -1, None)
        loop.quit()

    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, stop)
    flags = Gio.BusNameOwnerFlags.ALLOW_REPLACEMENT | Gio.BusNameOwnerFlags.REPLACE
    Gio.bus_own_name_on_connection(connection, "org.freedesktop.secrets", flags,
                                   lambda *_: tell(event="ready"), lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
