#!/usr/bin/python3
"""The desktop's menu with the unpacked packages, in a private session of the test's own: an X
server (Xvfb), a session bus (dbus-daemon) and a notification server
(tests/e2e/notification_server.py). The menu is read and the entry started through GIO, as a
desktop's launcher does, with no terminal.

- envtune alone: the menu has no Envtune entry, so nothing can be clicked that cannot show
  itself;
- with envtune-sdl: the entry starts the window, whose WM_CLASS is the entry's StartupWMClass;
  F10 F3 save, the program ends with status 0, and the "wrote" lines come as a notification.

Usage: package-menu-test.py ALONE_ROOT BOTH_ROOT    (folders the packages were unpacked into)
"""
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "tests", "e2e", "notification_server.py")
ENTRY = "org.envtune.Envtune.desktop"


def launcher(ready):
    """In the session's environment: finds the menu entry as the desktop does and starts it,
    with the ready signal's descriptor as 3; prints what it found and the exit status."""
    if ready != 3:
        os.dup2(ready, 3)
        os.close(ready)
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    names = sorted(a.get_id() for a in Gio.AppInfo.get_all() if "envtune" in (a.get_id() or "").lower())
    entry = Gio.DesktopAppInfo.new(ENTRY)
    print(json.dumps({"entries": names, "wmclass": entry.get_startup_wm_class() if entry else None}), flush=True)
    if not entry:
        return 0
    pids = []
    flags = GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD | GLib.SpawnFlags.LEAVE_DESCRIPTORS_OPEN
    entry.launch_uris_as_manager([], Gio.AppLaunchContext(), flags, None, None,
                                 lambda info, pid, *rest: pids.append(pid), None)
    _, status = os.waitpid(pids[0], 0)
    print(json.dumps({"status": os.waitstatus_to_exitcode(status)}), flush=True)
    return 0


def run(args, env, **kw):
    return subprocess.run(args, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=60, **kw)


def session_env(root, work, display, bus):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    return {"PATH": os.path.join(root, "usr", "bin") + ":/usr/bin:/bin", "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_DATA_DIRS": os.path.join(root, "usr", "share"), "DISPLAY": display,
            "DBUS_SESSION_BUS_ADDRESS": bus, "LANG": "C.UTF-8"}


def check(root, with_window, work, display, bus, log):
    """The failures of one case, as lines."""
    env = session_env(root, work, display, bus)
    ready_r, ready_w = os.pipe()
    child = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--launch", str(ready_w)],
                             env=dict(env, ENVTUNE_READY_FD="3"), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, pass_fds=(ready_w,))
    os.close(ready_w)
    try:
        found = json.loads(child.stdout.readline() or "{}")
        if not with_window:
            child.wait(timeout=30)
            return ["the menu offers %r without the window" % found.get("entries")] if found.get("entries") else []
        if found.get("entries") != ["org.envtune.Envtune.desktop"] or found.get("wmclass") is None:
            return ["the menu has %r, want one Envtune entry with a StartupWMClass" % found]
        ready = b""
        deadline = time.monotonic() + 30
        os.set_blocking(ready_r, False)
        while b"\n" not in ready and time.monotonic() < deadline:
            try:
                ready += os.read(ready_r, 64)
            except BlockingIOError:
                time.sleep(0.05)
        if ready != b"ready\n":
            child.kill()
            return ["the entry showed no window: %s" % child.stderr.read()]
        x = {"PATH": "/usr/bin:/bin", "DISPLAY": display}
        run(["xset", "r", "off"], x)
        window = run(["xdotool", "search", "--sync", "--name", "^Envtune$"], x).stdout.split()
        if len(window) != 1:
            return ["want one window titled Envtune, found %r" % window]
        wmclass = run(["xprop", "-id", window[0], "WM_CLASS"], x).stdout
        failures = []
        if '"%s"' % found["wmclass"] not in wmclass.split("=", 1)[-1].split(",")[-1]:
            failures.append("StartupWMClass=%s, the window's %s" % (found["wmclass"], wmclass.strip()))
        run(["xdotool", "windowfocus", "--sync", window[0]], x)
        run(["xdotool", "key", "--delay", "40", "F10", "F3"], x)
        ended = json.loads(child.stdout.readline() or "{}")
        if ended.get("status") != 0:
            failures.append("the program ended with %r: %s" % (ended, child.stderr.read()))
        note = os.path.join(env["XDG_DATA_HOME"], "envtune", "C", "_DAT", "note.env")
        if not os.path.isfile(note) or os.path.getsize(note) != 168:
            failures.append("no 168-byte NOTE.ENV at %s" % note)
        notices = []
        if os.path.exists(log):
            with open(log, encoding="utf-8") as f:
                notices = [e for e in map(json.loads, f) if e["call"] == "Notify"]
        if [n["summary"] for n in notices] != ["Envtune wrote " + note]:
            failures.append("notifications %r, want one of the save" % notices)
        return failures
    finally:
        os.close(ready_r)
        if child.poll() is None:
            child.kill()
        child.wait()


def main():
    if sys.argv[1:2] == ["--launch"]:
        return launcher(int(sys.argv[2]))
    alone, both = sys.argv[1:3]
    work = tempfile.mkdtemp(prefix="envtune-menu-")
    processes = []
    failed = 0
    try:
        display_r, display_w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_w), "-screen", "0", "1600x900x24",
                                 "-nolisten", "tcp"], pass_fds=(display_w,), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(xvfb)
        os.close(display_w)
        display = ":" + os.read(display_r, 16).decode().strip()
        os.close(display_r)
        # The server named its display; it answers a client a moment later on a busy machine.
        deadline = time.monotonic() + 20
        while run(["xset", "q"], {"PATH": "/usr/bin:/bin", "DISPLAY": display}).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("Xvfb on %s does not answer" % display)
            time.sleep(0.1)
        # A session bus that starts none of the machine's services (a notification daemon
        # installed there would answer in place of the test's own).
        config = os.path.join(work, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write('<busconfig><type>session</type><listen>unix:path=%s</listen><policy context="default">'
                    '<allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>'
                    '</policy></busconfig>\n' % os.path.join(work, "bus"))
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                                "--print-address=1"],
                               stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               text=True)
        processes.append(bus)
        address = bus.stdout.readline().strip()
        for name, root, with_window in (("envtune alone", alone, False), ("with envtune-sdl", both, True)):
            case = os.path.join(work, name.replace(" ", "-"))
            os.makedirs(case)
            log = os.path.join(case, "log")
            server = subprocess.Popen([sys.executable, SERVER, log, "body", "none"],
                                      env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address),
                                      stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
            try:
                failures = (["the notification server did not start"]
                            if server.stdout.readline().strip() != "ready"
                            else check(root, with_window, case, display, address, log))
            finally:
                server.terminate()
                server.wait(timeout=10)
            failed += bool(failures)
            print(("FAIL %s:\n  %s" % (name, "\n  ".join(failures))) if failures else "ok   %s" % name)
    finally:
        for process in reversed(processes):
            process.terminate()
            process.wait(timeout=10)
        subprocess.run(["rm", "-rf", work])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
