#!/usr/bin/env python3
"""The "wrote" lines as a desktop notification, on a private session bus of the test's own with
a notification server of its own (notification_server.py): the notice and its action where the
server offers actions, the file manager asked to show NOTE.ENV (else xdg-open, which the helper
does not wait for), and no notice where standard error is read, nothing was saved, -q is given,
or there is no bus or no service on it. A notice that cannot be given (a service that fails to
start, never answers or answers with an error, a bus that closes or says nothing) leaves the
run's status and output as without it.

The bus knows only the services of the test's own: what the machine has installed (a
notification daemon that cannot start here, say) plays no part.

Usage: notification_test.py ENVTUNE
"""
import json
import os
import pty
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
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


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%(folder)s/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%(folder)s/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Bus:
    """A private session bus: dbus-daemon with its own socket and configuration, whose only
    services are those in the folder's services/ (activated by their Exec line), ended at the
    close."""

    def __init__(self, folder, services=None):
        os.makedirs(os.path.join(folder, "services"))
        for name, command in (services or {}).items():
            with open(os.path.join(folder, "services", name + ".service"), "w", encoding="utf-8") as f:
                f.write("[D-BUS Service]\nName=%s\nExec=%s\n" % (name, command))
        config = os.path.join(folder, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(BUS_CONFIG % {"folder": folder})
        self.process = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True,
            env=dict(os.environ, PATH="/usr/bin:/bin"))
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon gave no address")
        self.client = dbus.bus.BusConnection(self.address)

    def peers(self):
        """The unique names on the bus but the test's own and the daemon's."""
        own = self.client.get_unique_name()
        return sorted(n for n in self.client.list_names() if n.startswith(":") and n != own)

    def peers_but_service(self):
        """The peers but the one that owns the notification service's name."""
        try:
            owner = self.client.get_name_owner("org.freedesktop.Notifications")
        except dbus.exceptions.DBusException:
            owner = None
        return [n for n in self.peers() if n != owner]

    def close(self):
        self.client.close()
        self.process.terminate()
        self.process.wait(timeout=10)


class FakeBus:
    """A socket where a session bus should be that takes the connection and then closes it at
    once ("closing") or says nothing at all ("silent")."""

    def __init__(self, path, kind):
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(4)
        self.kind = kind
        self.held = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            if self.kind == "closing":
                connection.close()
            else:
                self.held.append(connection)

    def close(self):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        for connection in self.held:
            connection.close()


class Case:
    def __init__(self, text, caps=None, then="none", args=(), keys="F10 F3", stderr_terminal=False,
                 bus="private", folder=b"c", notice=True, show=False, activated=None, file_manager=True,
                 xdg_open=False, thread=False, stderr_closed=False):
        self.text = text
        self.caps = caps              # None: no server started by the test
        self.then = then
        self.args = list(args)
        self.keys = keys
        self.stderr_terminal = stderr_terminal
        self.stderr_closed = stderr_closed
        # "private", "none" (unset), "missing" (a socket not there), "closing" or "silent" (FakeBus)
        self.bus = bus
        self.folder = folder          # the drive folder's name, as bytes
        self.notice = notice          # a Notify call answered
        self.show = show              # a ShowItems call expected
        # The notification service's Exec line, started by the bus on the first call ("SERVER
        # ARGS" runs notification_server.py with those arguments).
        self.activated = activated
        self.file_manager = file_manager
        self.xdg_open = xdg_open      # xdg-open expected, given the folder
        self.thread = thread          # the program runs with a thread of another library's


CASES = [
    Case("a server with actions, the action taken", caps="body,actions", then="invoke", show=True),
    Case("standard error closed: the notice and its action", caps="body,actions", then="invoke", show=True,
         stderr_closed=True),
    Case("a server with actions, the notice dismissed", caps="body,actions", then="close"),
    Case("a server without actions that reads markup: & escaped", caps="body,body-markup",
         folder=b"a&b"),
    Case("--quiet: no lines, no notice", caps="body,actions", then="invoke", args=["-q"], notice=False),
    Case("standard error a terminal: the lines are read there", caps="body,actions", stderr_terminal=True,
         notice=False),
    Case("nothing saved", caps="body,actions", keys="Esc", notice=False),
    Case("a folder name that is not UTF-8: the notice still given, the byte as U+FFFD", caps="body,actions",
         then="close", folder=b"caf\xe9"),
    Case("an overlong form, a surrogate and a code past U+10FFFF in the folder's name: each byte as U+FFFD",
         caps="body,actions", then="close", folder=b"x\xc0\xafy\xed\xa0\x80z\xf4\x90\x80\x80"),
    Case("no file manager on the bus: xdg-open, which stays, and the helper leaves", caps="body,actions",
         then="invoke", file_manager=False, xdg_open=True),
    Case("a program with another thread: the notice without its action, and no helper", caps="body,actions",
         then="invoke", thread=True),
    Case("a bus without a notification service", caps=None, notice=False),
    Case("no session bus", caps=None, bus="none", notice=False),
    Case("a session bus that is not there", caps=None, bus="missing", notice=False),
    Case("a session bus that closes the connection", caps=None, bus="closing", notice=False),
    Case("a session bus that never says anything", caps=None, bus="silent", notice=False),
    Case("a notification service that fails to start", activated="/bin/false", notice=False),
    Case("a notification service that never takes its name", activated="SERVER body,actions nameless",
         notice=False),
    Case("a notification service that never answers", activated="SERVER body,actions mute", notice=False),
    Case("a notification service that answers with an error", activated="SERVER body,actions error",
         notice=False),
    Case("a notification service started by the bus", activated="SERVER body,actions close"),
]


def on_terminal(path):
    """A path as the run names it on standard error: a name with a sign the shell reads or a
    byte that is no character quoted as GNU tools quote it (the folder names here hold no
    other odd sign)."""
    if b"&" in path:
        return "'%s'" % path.decode()
    text = path.decode("utf-8", errors="surrogateescape")
    if not any("\udc80" <= c <= "\udcff" for c in text):
        return text
    out, escaping = "'", False
    for c in text:
        raw = "\udc80" <= c <= "\udcff"
        if raw != escaping:
            out += "'$'" if raw else "''"
            escaping = raw
        out += "\\%03o" % (ord(c) - 0xDC00) if raw else c
    return out + "'"


def in_notice(path):
    """A path as the notice shows it: valid UTF-8, a byte that is no character as U+FFFD."""
    return path.decode("utf-8", errors="replace")


def run_program(envtune, case, env):
    command = [envtune] + case.args
    if case.stderr_closed:
        try:
            result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, preexec_fn=lambda: os.close(2), timeout=60)
        except subprocess.TimeoutExpired:
            return "no end within a minute", ""
        return result.returncode, ""
    if not case.stderr_terminal:
        try:
            result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=60)
        except subprocess.TimeoutExpired:
            return "no end within a minute", ""
        return result.returncode, result.stderr.decode(errors="surrogateescape")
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
    return status, out.decode(errors="surrogateescape").replace("\r\n", "\n")


# An xdg-open that notes its PID, the signals it was started ignoring and its argument, then
# stays as a file manager would.
XDG_OPEN = """#!/bin/sh
ignored=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
printf '%%s %%s %%s' "$$" "$ignored" "$1" > %s.tmp && mv %s.tmp %s
exec sleep 600
"""

# The program is started with SIGXFSZ at its default (subprocess sees to it) and ignores it for
# its own sake (a file size limit): the file manager it starts must not inherit that.
SIGXFSZ_BIT = 1 << (signal.SIGXFSZ - 1)

# A library that starts a thread of its own as the program loads, as a graphics driver may leave
# one behind the window.
THREAD_LIBRARY = r"""
#include <pthread.h>
#include <unistd.h>
static void* Sleep(void* unused) { for (;;) pause(); return unused; }
__attribute__((constructor)) static void Start(void) { pthread_t t; pthread_create(&t, 0, Sleep, 0); }
"""


def check(envtune, case, base):
    """The failures of one case, as lines."""
    failures = []
    folder = tempfile.mkdtemp(dir=base)
    drive = os.path.join(os.fsencode(folder), case.folder)
    os.makedirs(os.path.join(drive, b"_DAT"))
    log = os.path.join(folder, "log")
    services = {}
    if case.activated:
        services["org.freedesktop.Notifications"] = case.activated.replace(
            "SERVER", "%s %s %s" % (sys.executable, SERVER, log))
    bus = Bus(folder, services)
    server = fake = None
    opened = os.path.join(folder, "opened")
    started = []
    try:
        if case.caps is not None:
            server = subprocess.Popen([sys.executable, SERVER, log, case.caps, case.then] +
                                      ([] if case.file_manager else ["no-file-manager"]),
                                      env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address),
                                      stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
            if server.stdout.readline().strip() != "ready":
                return ["the notification server did not start"]
        before = bus.peers_but_service()
        path = "/usr/bin:/bin"
        if case.xdg_open:
            tools = os.path.join(folder, "bin")
            os.makedirs(tools)
            with open(os.path.join(tools, "xdg-open"), "w", encoding="utf-8") as f:
                f.write(XDG_OPEN % (opened, opened, opened))
            os.chmod(os.path.join(tools, "xdg-open"), 0o755)
            path = tools + ":" + path
        env = {"PATH": path, "HOME": folder, "ENVTUNE_FRONTEND": "headless",
               "ENVTUNE_DRIVES": b"C=" + drive, "ENVTUNE_KEYS": case.keys}
        if case.thread:
            library = os.path.join(folder, "thread.so")
            built = subprocess.run(["cc", "-shared", "-fPIC", "-pthread", "-o", library, "-x", "c", "-"],
                                   input=THREAD_LIBRARY, text=True, capture_output=True)
            if built.returncode != 0:
                return ["cannot build the thread library: " + built.stderr]
            # A sanitizer's runtime would want to come first.
            env.update(LD_PRELOAD=library, ASAN_OPTIONS="verify_asan_link_order=0")
        if case.bus == "private":
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        elif case.bus == "missing":
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(folder, "no-bus")
        elif case.bus in ("closing", "silent"):
            fake = FakeBus(os.path.join(folder, "fake-bus"), case.bus)
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(folder, "fake-bus")
        if case.bus == "none":
            # Without a session bus the D-Bus library is never loaded: the dynamic linker names
            # every library it loads.
            _, trace = run_program(envtune, case, dict(env, LD_DEBUG="files"))
            if "libpng" not in trace or "libdbus" in trace:
                failures.append("libdbus loaded without a session bus (or no linker trace)")
            shutil.rmtree(drive)
            os.makedirs(os.path.join(drive, b"_DAT"))
        status, err = run_program(envtune, case, env)
        note = os.path.join(drive, b"_DAT", b"note.env")
        wrote = ("envtune: wrote %s\nenvtune: wrote %s\n" % (on_terminal(note), on_terminal(os.path.join(drive, b"envtune.cfg")))
                 if case.keys != "Esc" and "-q" not in case.args and not case.stderr_closed else "")
        # The run's own status and lines, whatever became of the notice.
        if status != 0:
            failures.append("status %s: %s" % (status, err))
        if err != wrote:
            failures.append("standard error: %r, want %r" % (err, wrote))
        if case.xdg_open:
            if not wait_for(lambda: os.path.exists(opened)):
                failures.append("the action did not run xdg-open")
            else:
                with open(opened, encoding="utf-8") as f:
                    pid, ignored, argument = f.read().split(" ", 2)
                started.append(int(pid))
                if int(ignored, 16) & SIGXFSZ_BIT:
                    failures.append("xdg-open was started ignoring SIGXFSZ")
                if argument.encode() != os.path.join(drive, b"_DAT", b""):
                    failures.append("xdg-open %r, want NOTE.ENV's folder" % argument)
        # The program has ended: a notice it sent was answered, so it is in the log.
        notices = [e for e in read_log(log) if e["call"] == "Notify" and not e.get("refused")]
        if not case.notice:
            if notices:
                failures.append("a notice nobody should get: %r" % notices)
            return failures
        if len(notices) != 1:
            return failures + ["%d notices, want one" % len(notices)]
        n = notices[0]
        caps = case.caps or case.activated.split()[1]
        markup = "body-markup" in caps
        shown = (lambda p: p.replace("&", "&amp;")) if markup else (lambda p: p)
        want_body = shown("wrote %s\nwrote %s" % (in_notice(note), in_notice(os.path.join(drive, b"envtune.cfg"))))
        if n["summary"] != "Envtune wrote " + in_notice(note):
            failures.append("summary %r" % n["summary"])
        if n["body"] != want_body:
            failures.append("body %r, want %r" % (n["body"], want_body))
        if n["app"] != "Envtune" or n["icon"] != "envtune" or n["hints"].get("desktop-entry") != "org.envtune.Envtune":
            failures.append("the notice does not name the program: %r" % n)
        want_actions = ["default", "Open folder"] if "actions" in caps and not case.thread else []
        if n["actions"] != want_actions:
            failures.append("actions %r, want %r" % (n["actions"], want_actions))
        uri = "file://" + urllib.parse.quote(note, safe="/-._~")
        if case.show and not wait_for(lambda: any(e["call"] == "ShowItems" for e in read_log(log))):
            failures.append("the action did not ask the file manager to show NOTE.ENV")
        shows = [e for e in read_log(log) if e["call"] == "ShowItems"]
        if case.show and shows and shows[0]["uris"] != [uri]:
            failures.append("ShowItems(%r), want [%r]" % (shows[0]["uris"], uri))
        if not case.show and shows:
            failures.append("the file manager was asked without the action: %r" % shows)
        # A helper that waited for the action leaves once it is taken or the notice dismissed.
        # (A server the bus started for the notice is no helper.)
        if not wait_for(lambda: bus.peers_but_service() == before):
            failures.append("something stayed on the bus: %r, before the run %r" % (bus.peers_but_service(), before))
    finally:
        if server:
            server.terminate()
            server.wait(timeout=10)
        # Servers the bus started, and an xdg-open that stayed.
        for pid in started + [e["pid"] for e in read_log(log) if e["call"] == "started"]:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        if fake:
            fake.close()
        bus.close()
    return failures


def check_window(envtune, base):
    """F12 in the window started from the menu: its screenshot named in the notice at the end,
    with nothing saved. None where the window cannot be had here."""
    if not all(shutil.which(t) for t in ("Xvfb", "xdotool", "xset")) or \
            not os.path.exists(os.path.join(os.path.dirname(envtune), "envtune-sdl.so")):
        return None
    folder = tempfile.mkdtemp(dir=base)
    drive = os.path.join(folder, "c")
    os.makedirs(os.path.join(drive, "_DAT"))
    log = os.path.join(folder, "log")
    bus = Bus(folder)
    x = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1400x500x24"],
                         stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
    server = program = None
    failures = []
    try:
        display = ":" + x.stdout.readline().strip()
        server = subprocess.Popen([sys.executable, SERVER, log, "body,actions", "close"],
                                  env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address),
                                  stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        if server.stdout.readline().strip() != "ready":
            return ["the notification server did not start"]
        ready_read, ready_write = os.pipe()
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "DISPLAY": display, "ENVTUNE_FRONTEND": "sdl",
               "ENVTUNE_DRIVES": "C=" + drive, "ENVTUNE_READY_FD": str(ready_write),
               "DBUS_SESSION_BUS_ADDRESS": bus.address}
        program = subprocess.Popen([envtune], env=env, cwd=folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, pass_fds=(ready_write,))
        os.close(ready_write)
        with os.fdopen(ready_read) as ready:
            if ready.readline() != "ready\n":
                return ["the window gave no ready signal"]
        xenv = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
        subprocess.run(["xset", "r", "off"], env=xenv, check=False)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Envtune$"], env=xenv,
                                capture_output=True, text=True, timeout=30).stdout.split()
        if not window:
            return ["no window titled Envtune"]
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], env=xenv, timeout=30)
        subprocess.run(["xdotool", "key", "--delay", "40", "F12", "Escape"], env=xenv, timeout=30)
        try:
            _, err = program.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            return ["the window did not end after Esc"]
        err = err.decode()
        shots = [n for n in os.listdir(folder) if n.startswith("envtune-") and n.endswith(".png")]
        if program.returncode != 0 or len(shots) != 1:
            return ["status %s, screenshots %r: %s" % (program.returncode, shots, err)]
        shot = os.path.join(folder, shots[0])
        if err != "envtune: screenshot written to %s\n" % shot:
            failures.append("standard error %r" % err)
        notices = [e for e in read_log(log) if e["call"] == "Notify"]
        if len(notices) != 1:
            return failures + ["%d notices, want one" % len(notices)]
        n = notices[0]
        if (n["summary"], n["body"]) != ("Envtune saved a screenshot", "screenshot written to " + shot):
            failures.append("the notice says %r, %r" % (n["summary"], n["body"]))
        if n["actions"] != ["default", "Open folder"]:
            failures.append("actions %r" % n["actions"])
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        if server:
            server.terminate()
            server.wait(timeout=10)
        x.terminate()
        x.wait(timeout=10)
        bus.close()
    return failures


def main():
    envtune = os.path.abspath(sys.argv[1])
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
        text = "F12 in the window: the screenshot in the notice"
        failures = check_window(envtune, base)
        if failures is None:
            print("skipped %s: Xvfb, xdotool, xset or the window's module is missing" % text)
        elif failures:
            failed += 1
            print("FAIL %s:\n  %s" % (text, "\n  ".join(failures)))
        else:
            passed += 1
            print("ok   %s" % text)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
