#!/usr/bin/env python3
"""The "wrote" lines as a desktop notification, on a private session bus of the test's own with
a notification server of its own (notification_server.py): the notice and its action where the
server offers actions, the file manager asked to show NOTE.ENV, and no notice where standard
error is read, nothing was saved, -q is given, or there is no bus or no service on it.

Usage: notification_test.py ENVTUNE
"""
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "notification_server.py")


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def read_log(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as log:
        return [json.loads(line) for line in log if line.strip()]


class Bus:
    """A private session bus: dbus-daemon with its own socket, ended at the close."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + os.path.join(folder, "bus")],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")
        self.client = dbus.bus.BusConnection(self.address)

    def peers(self):
        """The unique names on the bus but the test's own and the daemon's."""
        own = self.client.get_unique_name()
        return sorted(n for n in self.client.list_names() if n.startswith(":") and n != own)

    def close(self):
        self.client.close()
        self.process.terminate()
        self.process.wait(timeout=10)


class Case:
    def __init__(self, text, caps=None, then="none", args=(), keys="F10 F3", stderr_terminal=False,
                 bus="private", folder="c", notice=True, show=False, error=""):
        self.text = text
        self.caps = caps              # None: no server on the bus
        self.then = then
        self.args = list(args)
        self.keys = keys
        self.stderr_terminal = stderr_terminal
        self.bus = bus                # "private", "none" (unset) or "missing" (a socket not there)
        self.folder = folder          # the drive folder's name
        self.notice = notice          # a Notify call expected
        self.show = show              # a ShowItems call expected
        self.error = error            # the line expected after the run's own ("" none)


CASES = [
    Case("a server with actions, the action taken", caps="body,actions", then="invoke", show=True),
    Case("a server with actions, the notice dismissed", caps="body,actions", then="close"),
    Case("a server without actions that reads markup: & escaped", caps="body,body-markup",
         folder="a&b"),
    Case("--quiet: no lines, no notice", caps="body,actions", then="invoke", args=["-q"], notice=False),
    Case("standard error a terminal: the lines are read there", caps="body,actions", stderr_terminal=True,
         notice=False),
    Case("nothing saved", caps="body,actions", keys="Esc", notice=False),
    Case("a bus without a notification service", caps=None, notice=False),
    Case("no session bus", caps=None, bus="none", notice=False),
    Case("a session bus that is not there", caps=None, bus="missing", notice=False,
         error="envtune: no desktop notification: session bus unix:path="),
]


def run_program(envtune, case, env):
    command = [envtune] + case.args
    if not case.stderr_terminal:
        result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=60)
        return result.returncode, result.stderr.decode()
    main, side = pty.openpty()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=side)
    os.close(side)
    status = process.wait(timeout=60)
    out = b""
    try:
        while True:
            chunk = os.read(main, 4096)
            if not chunk:
                break
            out += chunk
    except OSError:
        pass
    os.close(main)
    return status, out.decode().replace("\r\n", "\n")


def check(envtune, case, base):
    """The failures of one case, as lines."""
    failures = []
    folder = tempfile.mkdtemp(dir=base)
    drive = os.path.join(folder, case.folder)
    os.makedirs(os.path.join(drive, "_DAT"))
    log = os.path.join(folder, "log")
    bus = Bus(folder)
    server = None
    try:
        if case.caps is not None:
            server = subprocess.Popen([sys.executable, SERVER, log, case.caps, case.then],
                                      env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address),
                                      stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
            if server.stdout.readline().strip() != "ready":
                return ["the notification server did not start"]
        before = bus.peers()
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "ENVTUNE_FRONTEND": "headless",
               "ENVTUNE_DRIVES": "C=" + drive, "ENVTUNE_KEYS": case.keys}
        if case.bus == "private":
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        elif case.bus == "missing":
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(folder, "no-bus")
        if case.bus == "none":
            # Without a session bus the D-Bus library is never loaded: the dynamic linker names
            # every library it loads.
            _, trace = run_program(envtune, case, dict(env, LD_DEBUG="files"))
            if "libpng" not in trace or "libdbus" in trace:
                failures.append("libdbus loaded without a session bus (or no linker trace)")
            shutil.rmtree(drive)
            os.makedirs(os.path.join(drive, "_DAT"))
        status, err = run_program(envtune, case, env)
        note = os.path.join(drive, "_DAT", "note.env")
        wrote = ("envtune: wrote %s\nenvtune: wrote %s\n" % (note, os.path.join(drive, "envtune.cfg"))
                 if case.keys != "Esc" and "-q" not in case.args else "")
        if status != 0:
            failures.append("status %d: %s" % (status, err))
        if not err.startswith(wrote) or (err[len(wrote):] and not case.error) or \
                not err[len(wrote):].startswith(case.error):
            failures.append("standard error: %r, want %r then %r" % (err, wrote, case.error))
        # The program has ended: a notice it sent was answered, so it is in the log.
        notices = [e for e in read_log(log) if e["call"] == "Notify"]
        if not case.notice:
            if notices:
                failures.append("a notice nobody should get: %r" % notices)
            return failures
        if len(notices) != 1:
            return failures + ["%d notices, want one" % len(notices)]
        n = notices[0]
        markup = "body-markup" in case.caps
        shown = (lambda p: p.replace("&", "&amp;")) if markup else (lambda p: p)
        want_body = shown(wrote.replace("envtune: ", "").rstrip("\n"))
        if n["summary"] != "Envtune wrote " + note:
            failures.append("summary %r" % n["summary"])
        if n["body"] != want_body:
            failures.append("body %r, want %r" % (n["body"], want_body))
        if n["app"] != "Envtune" or n["icon"] != "envtune" or n["hints"].get("desktop-entry") != "org.envtune.Envtune":
            failures.append("the notice does not name the program: %r" % n)
        want_actions = ["default", "Open folder"] if "actions" in case.caps else []
        if n["actions"] != want_actions:
            failures.append("actions %r, want %r" % (n["actions"], want_actions))
        uri = "file://" + urllib.parse.quote(note)
        if case.show and not wait_for(lambda: any(e["call"] == "ShowItems" for e in read_log(log))):
            failures.append("the action did not ask the file manager to show NOTE.ENV")
        shows = [e for e in read_log(log) if e["call"] == "ShowItems"]
        if case.show and shows and shows[0]["uris"] != [uri]:
            failures.append("ShowItems(%r), want [%r]" % (shows[0]["uris"], uri))
        if not case.show and shows:
            failures.append("the file manager was asked without the action: %r" % shows)
        # A helper that waited for the action leaves once it is taken or the notice dismissed.
        if not wait_for(lambda: bus.peers() == before):
            failures.append("something stayed on the bus: %r, before the run %r" % (bus.peers(), before))
    finally:
        if server:
            server.terminate()
            server.wait(timeout=10)
        bus.close()
    return failures


def main():
    envtune = sys.argv[1]
    for tool in ("dbus-daemon",):
        if not shutil.which(tool):
            print("notification test: %s is not installed (tools/install-deps.sh installs it)" % tool)
            return 1
    base = tempfile.mkdtemp(prefix="envtune-notify-")
    passed = failed = 0
    try:
        for case in CASES:
            failures = check(envtune, case, base)
            if failures:
                failed += 1
                print("FAIL %s:\n  %s" % (case.text, "\n  ".join(failures)))
            else:
                passed += 1
                print("ok   %s" % case.text)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
