#!/usr/bin/env python3
"""A desktop's notification service and file manager, of the test's own, on a private session bus.

Usage: notification_server.py LOG CAPABILITIES THEN [no-file-manager]

Records each call as one JSON line in LOG before it answers. CAPABILITIES (comma-separated) is
what GetCapabilities says; THEN is what happens to a notice with actions: "invoke" (its first
action is taken, as a click on it), "close" (it is dismissed) or "none"; or what the server does
with every notice: "error" (Notify answers with an error), "mute" (it owns its names and never
answers a call) or "nameless" (it never takes a name at all). Prints "ready" once it owns its
names: both, or with "no-file-manager" only the notification service's, so that an action falls
back on xdg-open. Its first line in LOG is its PID, for a test that has to end it.
"""
import os
import json
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
FILE_MANAGER = "org.freedesktop.FileManager1"


class Recorder:
    def __init__(self, path):
        self.path = path

    def record(self, entry):
        with open(self.path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")


class Notifications(dbus.service.Object):
    def __init__(self, bus, recorder, capabilities, then):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.recorder = recorder
        self.capabilities = capabilities
        self.then = then
        self.last = 0

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self.capabilities

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test", "envtune tests", "1", "1.2")

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, expire):
        if self.then == "error":
            self.recorder.record({"call": "Notify", "refused": True})
            raise dbus.exceptions.DBusException("no notices today", name=NOTIFICATIONS + ".Error")
        self.last += 1
        nid = self.last
        self.recorder.record({"call": "Notify", "id": nid, "app": str(app), "icon": str(icon),
                              "summary": str(summary), "body": str(body),
                              "actions": [str(a) for a in actions],
                              "hints": {str(k): str(v) for k, v in hints.items()}})
        if actions and self.then == "invoke":
            GLib.timeout_add(50, self._emit, lambda: self.ActionInvoked(nid, actions[0]))
        elif actions and self.then == "close":
            GLib.timeout_add(50, self._emit, lambda: self.NotificationClosed(nid, 2))
        return nid

    def _emit(self, signal):
        signal()
        return False

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


class FileManager(dbus.service.Object):
    def __init__(self, bus, recorder):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.recorder = recorder

    @dbus.service.method(FILE_MANAGER, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        self.recorder.record({"call": "ShowItems", "uris": [str(u) for u in uris]})


def main():
    log, capabilities, then = sys.argv[1], sys.argv[2], sys.argv[3]
    file_manager = sys.argv[4:] != ["no-file-manager"]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    recorder = Recorder(log)
    recorder.record({"call": "started", "pid": os.getpid()})
    if then == "nameless":
        while True:
            time.sleep(60)
    names = [dbus.service.BusName(NOTIFICATIONS, bus)]
    objects = [Notifications(bus, recorder, [c for c in capabilities.split(",") if c], then)]
    if file_manager:
        names.append(dbus.service.BusName(FILE_MANAGER, bus))
        objects.append(FileManager(bus, recorder))
    print("ready", flush=True)
    if then == "mute":
        # Calls wait in the connection's queue, never read.
        while True:
            time.sleep(60)
    GLib.MainLoop().run()
    del names, objects


if __name__ == "__main__":
    main()
