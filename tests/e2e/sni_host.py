#!/usr/bin/python3
"""Minimal StatusNotifierWatcher/host stand-in for testing Qt's D-Bus tray (SNI).

Run it on a PRIVATE session bus, never on a real desktop's bus:

    eval "$(dbus-launch --sh-syntax)"          # or: dbus-daemon --session --fork --print-address
    /usr/bin/python3 sni_host.py serve &        # owns org.kde.StatusNotifierWatcher,
                                                # IsStatusNotifierHostRegistered = true
    ./program &                                 # must start AFTER the watcher (Qt checks once)

Client sub-commands (same DBUS_SESSION_BUS_ADDRESS); ITEM defaults to the
first registered item, format "<bus name>/<object path>":

    sni_host.py items                      list registered items
    sni_host.py props [ITEM]               Id, Title, Status, Menu, ItemIsMenu, ToolTip
    sni_host.py layout [ITEM]              print the exported dbusmenu tree (id, type, label)
    sni_host.py click LABEL [ITEM]         AboutToShow(0) + Event(id, "clicked") on item LABEL
    sni_host.py activate X Y [ITEM]        org.kde.StatusNotifierItem.Activate(X, Y)
    sni_host.py secondary X Y [ITEM]       ... .SecondaryActivate(X, Y)
    sni_host.py contextmenu X Y [ITEM]     ... .ContextMenu(X, Y)

"serve" prints one line per event ("registered <item>", "unregistered <item>")
to stdout, flushed, so a test can wait for them.  Exit status of clients is 0
on success, 1 on failure (message on stderr).
"""

import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_IFACE = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"

# Qt reads IsStatusNotifierHostRegistered through a QDBusInterface, which
# builds its property list from Introspect(), so the XML must list properties.
WATCHER_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
    <method name="Set"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


def out(line):
    print(line, flush=True)


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, WATCHER_PATH)
        self.bus = bus
        self.items = []  # "busname/path"
        bus.add_signal_receiver(self._owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus",
                                bus_name="org.freedesktop.DBus")

    # --- org.kde.StatusNotifierWatcher -------------------------------------
    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="",
                         sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Either a bus name (item at /StatusNotifierItem) or an object path
        # on the caller's connection.
        if service.startswith("/"):
            item = "%s%s" % (sender, service)
        else:
            item = "%s/StatusNotifierItem" % service
        if item not in self.items:
            self.items.append(item)
            out("registered %s" % item)
            self.StatusNotifierItemRegistered(item)

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemUnregistered(self, item):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    # --- properties ----------------------------------------------------------
    def _props(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        props = self._props()
        if iface != WATCHER_IFACE or name not in props:
            raise dbus.exceptions.DBusException(
                "no property %s.%s" % (iface, name),
                name="org.freedesktop.DBus.Error.UnknownProperty")
        return props[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return self._props() if iface == WATCHER_IFACE else {}

    @dbus.service.method(PROPS_IFACE, in_signature="ssv", out_signature="")
    def Set(self, iface, name, value):
        raise dbus.exceptions.DBusException(
            "read-only", name="org.freedesktop.DBus.Error.PropertyReadOnly")

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    # --- housekeeping --------------------------------------------------------
    def _owner_changed(self, name, old, new):
        if new:
            return
        for item in [i for i in self.items if i.split("/", 1)[0] == name]:
            self.items.remove(item)
            out("unregistered %s" % item)
            self.StatusNotifierItemUnregistered(item)


def serve():
    from gi.repository import GLib
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    # Claim the name only after the object exists, so Qt never sees a
    # half-initialised watcher.
    name = dbus.service.BusName(WATCHER_NAME, bus, do_not_queue=True)
    watcher.StatusNotifierHostRegistered()
    out("watcher ready on %s" % bus.get_unique_name())
    loop = GLib.MainLoop()
    try:
        loop.run()
    except KeyboardInterrupt:
        pass
    del name


# --- client side -------------------------------------------------------------

def split_item(item):
    i = item.index("/")
    return item[:i], item[i:]


def first_item(bus):
    w = bus.get_object(WATCHER_NAME, WATCHER_PATH)
    items = w.Get(WATCHER_IFACE, "RegisteredStatusNotifierItems", dbus_interface=PROPS_IFACE)
    if not items:
        raise SystemExit("no registered StatusNotifierItem")
    return str(items[0])


def item_proxy(bus, item):
    name, path = split_item(item)
    return bus.get_object(name, path), name


def menu_proxy(bus, item):
    obj, name = item_proxy(bus, item)
    menu_path = obj.Get(ITEM_IFACE, "Menu", dbus_interface=PROPS_IFACE)
    return bus.get_object(name, menu_path), str(menu_path)


def walk(node, depth=0):
    """Yield (depth, id, props) over a GetLayout (ia{sv}av) structure."""
    item_id, props, children = node
    yield depth, int(item_id), props
    for child in children:
        yield from walk(child, depth + 1)


def plain(label):
    # '_' marks a mnemonic in dbusmenu labels ("__" is a literal '_')
    return str(label).replace("__", "\0").replace("_", "").replace("\0", "_")


def client(argv):
    bus = dbus.SessionBus()
    cmd, args = argv[0], argv[1:]

    def item_arg(n):
        return args[n] if len(args) > n else first_item(bus)

    if cmd == "items":
        w = bus.get_object(WATCHER_NAME, WATCHER_PATH)
        for i in w.Get(WATCHER_IFACE, "RegisteredStatusNotifierItems", dbus_interface=PROPS_IFACE):
            out(str(i))
    elif cmd == "props":
        obj, _ = item_proxy(bus, item_arg(0))
        props = obj.GetAll(ITEM_IFACE, dbus_interface=PROPS_IFACE)
        for key in ("Id", "Title", "Status", "Category", "Menu", "ItemIsMenu", "IconName", "ToolTip"):
            out("%s=%r" % (key, props.get(key)))
    elif cmd == "layout":
        menu, path = menu_proxy(bus, item_arg(0))
        revision, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                          dbus_interface=MENU_IFACE)
        out("menu %s revision %d" % (path, revision))
        for depth, item_id, props in walk(layout):
            if item_id == 0:
                continue
            kind = str(props.get("type", "standard"))
            label = plain(props.get("label", ""))
            enabled = bool(props.get("enabled", True))
            out("%s%d %s %r%s" % ("  " * (depth - 1), item_id, kind, label,
                                  "" if enabled else " (disabled)"))
    elif cmd == "click":
        if not args:
            raise SystemExit("click needs a LABEL")
        label = args[0]
        menu, _ = menu_proxy(bus, item_arg(1))
        menu.AboutToShow(0, dbus_interface=MENU_IFACE)
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU_IFACE)
        ids = [i for _, i, p in walk(layout) if i != 0 and plain(p.get("label", "")) == label]
        if not ids:
            raise SystemExit("no menu item labelled %r" % label)
        menu.Event(dbus.Int32(ids[0]), "clicked", dbus.Int32(0, variant_level=1),
                   dbus.UInt32(int(time.time()) & 0xffffffff), dbus_interface=MENU_IFACE)
        out("clicked id %d %r" % (ids[0], label))
    elif cmd in ("activate", "secondary", "contextmenu"):
        if len(args) < 2:
            raise SystemExit("%s needs X Y" % cmd)
        x, y = dbus.Int32(int(args[0])), dbus.Int32(int(args[1]))
        obj, _ = item_proxy(bus, item_arg(2))
        method = {"activate": "Activate", "secondary": "SecondaryActivate",
                  "contextmenu": "ContextMenu"}[cmd]
        getattr(obj, method)(x, y, dbus_interface=ITEM_IFACE)
        out("called %s(%d, %d)" % (method, x, y))
    else:
        raise SystemExit("unknown command %r (see --help)" % cmd)


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__)
        return 0
    if argv[0] == "serve":
        serve()
        return 0
    try:
        client(argv)
    except dbus.exceptions.DBusException as e:
        print("D-Bus error: %s" % e, file=sys.stderr)
        return 1
    except SystemExit as e:
        print(e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
