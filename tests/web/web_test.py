#!/usr/bin/env python3
"""The web page end to end in headless Chromium, driven through the DevTools protocol: real key
events, NOTE.ENV as a download, the canvas against the headless front end's screenshots of the
same keys pixel for pixel, the values remembered across a reload, a file dropped on the page and
picked with Browse, the clipboard events, what a screen reader hears (after F10 and Esc) and
Ctrl+] out of the screen, two tabs sharing drive C:, layout shift and the focus ring's contrast,
a phone's touch screen and soft keyboard (phone.py), the page's delivery: compressed, offline,
a server that never answers, a deploy between loads, plain HTTP under another host name
(delivery.py), blocked storage, the main key scenario once more in Firefox ESR over its
WebDriver BiDi remote protocol, and the page's size against its goal.

ENVTUNE_WEB_SHOTS=FOLDER keeps screenshots of the page (desktop, phone, blocked storage) there.

Exit status 0 when every check passed, 1 when one failed, 77 (skipped) only where Emscripten or
Chromium is not installed."""
import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import web_serve  # noqa: E402
import bidi  # noqa: E402
import cdp  # noqa: E402
from delivery import Delivery  # noqa: E402
from phone import Phone  # noqa: E402
from screens import CANVAS_BITS, HEIGHT, WIDTH, BadShot, read_png_bits  # noqa: E402

SKIP = 77
SIZE_GOAL = 1_000_000   # bytes of the page's files, each compressed with gzip
# The window's palettes (ink, glass), as the page must show them.
PALETTES = {"lcd": ((0x23, 0x2A, 0x26), (0xA7, 0xB3, 0x96)), "plain": ((0, 0, 0), (0xFF, 0xFF, 0xFF))}

# Keys as a US keyboard sends them: key, code, Windows key code, text.
KEYS = {
    "Tab": ("Tab", "Tab", 9, None), "Enter": ("Enter", "Enter", 13, "\r"), "Esc": ("Escape", "Escape", 27, None),
    "F3": ("F3", "F3", 114, None), "F10": ("F10", "F10", 121, None),
    "]": ("]", "BracketRight", 221, None),
}
ALT, CTRL, SHIFT = 1, 2, 8   # the protocol's modifier bits


class Failed(Exception):
    pass


def contrast(a, b):
    """The contrast ratio of two sRGB colours, as WCAG reckons it."""
    def luminance(rgb):
        c = [v / 255 for v in rgb]
        c = [v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4 for v in c]
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


class WebTest(Phone, Delivery):
    def __init__(self, args):
        self.args = args
        self.passed = 0
        self.failed = 0
        self.work = tempfile.mkdtemp(prefix="envtune-web-")
        self.drive = os.path.join(self.work, "C")
        os.makedirs(os.path.join(self.drive, "_DAT"))

    def check(self, ok, what, detail=""):
        if ok:
            self.passed += 1
            print(f"ok    {what}")
        else:
            self.failed += 1
            print(f"FAIL  {what}" + (f": {detail}" if detail else ""))
        return ok

    # --- the headless front end's reference runs ------------------------------------------

    def headless(self, keys):
        env = dict(os.environ, ENVTUNE_FRONTEND="headless", ENVTUNE_DRIVES="C=" + self.drive, ENVTUNE_KEYS=keys)
        r = subprocess.run([self.args.envtune], env=env, cwd=self.work, capture_output=True, timeout=60)
        if r.returncode != 0:
            raise Failed(f"headless run '{keys}' ended with {r.returncode}: {r.stderr.decode()}")

    def shot(self, name):
        return os.path.join(self.work, name + ".png")

    def note_env(self):
        return open(os.path.join(self.drive, "_DAT", "note.env"), "rb").read()

    def references(self):
        s = self.shot
        self.headless(f"shot={s('start')} Tab \"7\" F10 shot={s('question')} F3")
        self.first_note = self.note_env()
        self.headless(f"shot={s('remembered')} Esc")
        open(os.path.join(self.drive, "_DAT", "NOTES.NDB"), "wb").write(b"x")
        self.headless(f"A-r shot={s('selector')} Tab Enter shot={s('picked')} F10 F3")
        self.second_note = self.note_env()
        self.headless(f"shot={s('after')} Esc")

    # --- the page -------------------------------------------------------------------------

    def serve(self, folder=None):
        """The site (or a copy of it) as tools/web_serve.py serves it, on a port of its own; the
        paths asked for are kept in self.asked."""
        test = self

        class Counting(web_serve.Handler):
            def send_head(self):
                test.asked.append(self.path.split("?")[0])
                return super().send_head()

        self.asked = []
        self.server = web_serve.ThreadingHTTPServer(("127.0.0.1", 0), lambda *a: Counting(*a, directory=folder or self.args.site))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.server.server_port}/"

    def stop_serving(self):
        self.server.shutdown()
        self.server.server_close()

    def key(self, name, modifiers=0, commands=None):
        if name in KEYS:
            key, code, vk, text = KEYS[name]
        elif name in ("Insert", "Delete"):
            key, code, vk, text = name, name, 45 if name == "Insert" else 46, None
        else:   # one character, alone or with Alt or Ctrl
            key, text = name, None if modifiers & (ALT | CTRL) else name
            code = ("Digit" if name.isdigit() else "Key") + name.upper()
            vk = ord(name.upper())
        down = dict(type="keyDown" if text else "rawKeyDown", key=key, code=code, windowsVirtualKeyCode=vk,
                    modifiers=modifiers)
        if text:
            down["text"] = text
        if commands:
            down["commands"] = commands
        self.page.call("Input.dispatchKeyEvent", **down)
        self.page.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk,
                       modifiers=modifiers)

    def keys(self, *names):
        for name in names:
            self.key(*name) if isinstance(name, tuple) else self.key(name)
        self.wait_program()

    def wait_program(self, page=None):
        (page or self.page).wait_for("window.page && page.waiting && !page.ending", what="the program to wait for a key")

    def page_shot(self, name, page=None):
        folder = os.environ.get("ENVTUNE_WEB_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            data = (page or self.page).call("Page.captureScreenshot", format="png")["data"]
            open(os.path.join(folder, name + ".png"), "wb").write(base64.b64decode(data))

    def focus_text(self, page=None):
        return (page or self.page).evaluate("document.getElementById('focus').textContent")

    def screen_text(self, page=None):
        return (page or self.page).evaluate("document.getElementById('screen-text').innerText")

    def wait_stored(self):
        self.page.evaluate("page.syncing.then(function() { return true; })", await_promise=True)

    def compare(self, reference, what, palette="lcd"):
        want = read_png_bits(self.shot(reference))
        ink, glass = PALETTES[palette]
        got = self.page.evaluate(CANVAS_BITS % (list(ink), list(glass)))
        if isinstance(got, str):
            return self.check(False, what, got)
        diff = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if got[y][x] != want[y][x]]
        return self.check(not diff, what, f"{len(diff)} pixels differ, the first at {diff[:1]}")

    def download(self):
        folder = tempfile.mkdtemp(dir=self.work, prefix="downloads-")
        self.browser.client.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
        return folder

    def downloaded(self, folder, name):
        path = os.path.join(folder, name)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(path) and not [f for f in os.listdir(folder) if f.endswith(".crdownload")]:
                return open(path, "rb").read()
            time.sleep(0.05)
        raise Failed(f"no {name} was downloaded (the folder has {os.listdir(folder)})")

    def run_page(self):
        url = self.serve()
        self.browser = cdp.Chromium(self.args.chromium)
        self.page = self.browser.client.new_page()
        # Every layout shift from the first paint on, as the browser scores them.
        self.page.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "window.shifts = []; new PerformanceObserver(function(list) { list.getEntries().forEach(function(e) {"
            " if (!e.hadRecentInput) window.shifts.push(e.value); }); }).observe({ type: 'layout-shift', buffered: true });"))
        self.page.call("Page.navigate", url=url)
        self.wait_program()
        time.sleep(0.5)
        shift = self.page.evaluate("window.shifts.reduce(function(a, b) { return a + b; }, 0)")
        self.check(shift < 0.1, f"the page moves by a layout shift of {shift:.3f} as it starts, under 0.1")
        blocking = self.page.evaluate("Array.from(document.scripts).filter(function(s) {"
                                      " return s.src && !s.defer && !s.async; }).map(function(s) { return s.src; })")
        self.check(not blocking, "no script of the page holds up its first paint", repr(blocking))
        self.compressed()
        self.check(self.page.evaluate("page.scale") == 2, "a 1400 x 800 window shows the screen at scale 2")
        self.check(self.page.evaluate("document.activeElement === document.getElementById('screen')"),
                   "the canvas has the focus once the program runs")
        self.compare("start", "the first screen is the headless front end's, in the LCD palette")
        self.page_shot("desktop")
        self.live_regions()

        self.keys("Tab")
        self.check(self.focus_text() == "Top Margin 3", "after Tab the focus region says Top Margin 3", self.focus_text())
        self.keys("7")
        self.check(self.focus_text() == "Top Margin 7" and self.page.evaluate("document.getElementById('status').textContent")
                   .count("7") == 0, "a typed digit is heard once: in the focus region alone", self.focus_text())
        self.keys("F10")
        text = self.screen_text()
        self.check("Save settings ?" in text and self.focus_text() == "Save settings ? Yes No. Yes",
                   "the question is heard as one sentence with its answers, then the focus on Yes",
                   repr(self.focus_text()))
        self.check(all(word not in text for word in ("Bottom", "Initilization", "Termination")),
                   "what the question's box covers is not read as fragments", repr(text))
        self.compare("question", "after Tab \"7\" F10 the canvas is the headless screenshot")
        self.check(self.page.evaluate("page.keysShownAtOnce") == 3,
                   "each key's result was on the canvas before its event handler returned")

        folder = self.download()
        self.keys("F3")
        note = self.downloaded(folder, "NOTE.ENV")
        self.check(len(note) == 168 and note[80:86] == bytes([0x3C, 0, 7, 0, 2, 0]),
                   "F3 offers NOTE.ENV as a download: 168 bytes, 3c 00 07 00 02 00 at byte 80",
                   note[80:86].hex(" "))
        self.check(note == self.first_note, "the downloaded NOTE.ENV is the native program's, byte for byte")
        self.check("NOTE.ENV" in self.page.evaluate("statusLine.textContent") and
                   self.page.evaluate("statusLine.querySelector('a') !== null"),
                   "one line beside the canvas says so and offers envtune.cfg",
                   self.page.evaluate("statusLine.textContent"))
        self.wait_stored()

        self.page.call("Page.reload")
        time.sleep(0.2)
        self.wait_program()
        self.compare("remembered", "after a reload the dialog shows Top Margin 7 remembered")

        self.drop(["NOTES.NDB", "LONGNAME1.NDB"])
        self.keys(("r", ALT))
        self.compare("selector", "Alt+R opens Browse, which lists the dropped NOTES.NDB")
        self.keys("Tab", "Enter")
        self.compare("picked", "NOTES.NDB picked with Browse is in the Last File field")
        folder = self.download()
        self.keys("F10", "F3")
        note = self.downloaded(folder, "NOTE.ENV")
        self.check(note[:80] == b"C:\\_DAT\\NOTES.NDB".ljust(80, b"\0"),
                   "the next NOTE.ENV names C:\\_DAT\\NOTES.NDB", repr(note[:20]))
        self.check(note == self.second_note, "and is the native program's, byte for byte")
        self.wait_stored()
        self.wait_program()

        self.saved_only_after_a_save()
        self.resize_and_palette()
        self.focus_and_shortcuts()
        self.leave_screen()
        self.clipboard()
        self.back_and_forward()
        self.two_tabs(url)
        self.reset()

    def drop(self, names, content=b"x"):
        paths = []
        for name in names:
            paths.append(os.path.join(self.work, "upload", name))
            os.makedirs(os.path.dirname(paths[-1]), exist_ok=True)
            open(paths[-1], "wb").write(content)
        data = {"items": [], "files": paths, "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.page.call("Input.dispatchDragEvent", type=kind, x=400, y=300, data=data)
        self.page.wait_for("/Added to C:/.test(statusLine.textContent)", what="the dropped file to be added")
        self.wait_stored()
        status = self.page.evaluate("statusLine.textContent")
        if len(names) > 1:
            self.check("NOTES.NDB" in status and "LONGNAME1.NDB" in status and "Not added" in status,
                       "a dropped 8.3 name goes into C:\\_DAT, a longer one is refused and named", status)

    def focus_and_shortcuts(self):
        listen = ("window.addEventListener('keydown', function(e) { page.lastPrevented = e.defaultPrevented; });"
                  "page.lastPrevented = null; true")
        self.page.evaluate(listen)
        presents = self.page.evaluate("page.presents")
        self.keys("Tab")
        self.check(self.page.evaluate("page.lastPrevented") is True and self.page.evaluate("page.presents") > presents,
                   "with the canvas focused, Tab goes to the program and not to the browser")
        # Ctrl+C is the palmtop's copy too, but through the browser's copy, which must not be
        # prevented; the others are no palmtop keys.
        for name, modifiers, what, reaches in (("r", CTRL, "Ctrl+R", False), ("F12", 0, "F12", False),
                                               ("c", CTRL, "Ctrl+C", True)):
            presents = self.page.evaluate("page.presents")
            if name == "F12":
                self.page.call("Input.dispatchKeyEvent", type="rawKeyDown", key="F12", code="F12",
                               windowsVirtualKeyCode=123)
            else:
                self.key(name, modifiers)
            time.sleep(0.05)
            self.wait_program()
            self.check(self.page.evaluate("page.lastPrevented") is False and
                       (reaches or self.page.evaluate("page.presents") == presents),
                       f"{what} is left to the browser even with the canvas focused")
        self.page.evaluate("document.getElementById('palette').focus(); true")
        presents = self.page.evaluate("page.presents")
        self.key("Tab")
        self.check(self.page.evaluate("page.lastPrevented") is False and self.page.evaluate("page.presents") == presents,
                   "without the focus, Tab is the browser's again")
        self.page.evaluate("document.getElementById('screen').focus(); true")

    def live_regions(self):
        roles = self.page.evaluate("['status', 'screen-text', 'focus'].map(function(id) {"
                                   " var e = document.getElementById(id); return e.getAttribute('aria-live'); })")
        self.check(roles == ["polite", None, "assertive"],
                   "the status line and the focus are live regions, the screen's text is there to read", repr(roles))
        outside = self.page.evaluate("Array.from(document.body.children).filter(function(e) {"
                                     " return e.tagName !== 'MAIN' && e.tagName !== 'SCRIPT'; }).map(function(e) { return e.id || e.tagName; })")
        self.check(self.page.evaluate("document.querySelectorAll('main').length") == 1 and not outside,
                   "the page's content is in its main landmark, for a screen reader's landmark keys", repr(outside))
        text = self.screen_text()
        self.check(self.focus_text() == "Page Length 60" and "Page Length 60" in text and
                   "Last File c:\\_dat\\notes.ndb Browse" in text and text.index("Envtune") < text.index("Page Length"),
                   "at start the focus region says Page Length 60, the screen's text reads top to bottom",
                   repr((self.focus_text(), text)))

    def saved_only_after_a_save(self):
        """A NOTE.ENV dropped on the page and a run that ends without Yes offer nothing."""
        folder = self.download()
        self.page.evaluate("say(''); true")
        self.drop(["NOTE.ENV"], b"14 bytes here.")
        self.keys("Esc")
        time.sleep(0.5)
        status = self.page.evaluate("statusLine.textContent")
        self.check(not os.listdir(folder) and "Saved" not in status,
                   "a dropped NOTE.ENV, then Esc: no download and no Saved", repr((os.listdir(folder), status)))
        self.check(status.startswith("Not saved: the changes were discarded") and
                   self.focus_text() == "Not saved: the changes were discarded. Page Length 60",
                   "after Esc the status line and the focus region say the changes were discarded",
                   repr((status, self.focus_text())))

    def leave_screen(self):
        """Ctrl+] takes the focus out of the screen, the page says so, and the file chooser is
        reached and used by keyboard; a cancelled chooser gives the screen its focus back."""
        self.key("]", CTRL)
        active = self.page.evaluate("document.activeElement.id")
        self.check(active == "palette" and "Keys go to the page" in self.page.evaluate("statusLine.textContent"),
                   "Ctrl+] moves the focus to the page's controls and the page says so", active)
        self.key("Tab")
        self.check(self.page.evaluate("document.activeElement.id") == "add",
                   "Tab then reaches Add files to C:\\_DAT", self.page.evaluate("document.activeElement.id"))
        self.page.call("Page.setInterceptFileChooserDialog", enabled=True)
        self.key("Enter")
        deadline = time.monotonic() + 10
        opened = None
        while opened is None and time.monotonic() < deadline:
            self.page.evaluate("1")
            opened = next((e for e in self.browser.client.events if e["method"] == "Page.fileChooserOpened"), None)
        self.check(opened is not None, "Enter on it opens the file chooser")
        if opened:
            path = os.path.join(self.work, "upload", "KEYS.NDB")
            os.makedirs(os.path.dirname(path), exist_ok=True)
            open(path, "wb").write(b"k")
            self.page.call("DOM.setFileInputFiles", files=[path], backendNodeId=opened["params"]["backendNodeId"])
            self.page.wait_for("/Added to C:.*KEYS.NDB/.test(statusLine.textContent)", what="the chosen file to be added")
            self.check(self.page.evaluate("document.activeElement.id") == "screen",
                       "the chosen file is added and the screen has the focus again")
        self.page.call("Page.setInterceptFileChooserDialog", enabled=False)
        self.page.evaluate("document.getElementById('add').focus(); document.getElementById('files')"
                           ".dispatchEvent(new Event('cancel')); true")
        self.check(self.page.evaluate("document.activeElement.id") == "screen",
                   "a cancelled file chooser gives the screen its focus back")

    def back_and_forward(self):
        """A page the browser keeps for Back and Forward keeps drive C: while it is away (it
        answers no other tab then, which may take it as from a frozen one), so it still stores
        once it is back."""
        self.page.evaluate("window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));"
                           " window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true })); true")
        status = self.page.evaluate("addFiles([new File(['x'], 'BACK.NDB')]).then(function() {"
                                    " return statusLine.textContent; })", await_promise=True)
        self.check(status == "Added to C:\\_DAT: BACK.NDB." and not self.page.evaluate("page.driveLost"),
                   "back from the back-forward cache the tab still holds drive C: and stores a file added", status)

    def two_tabs(self, url):
        """A second tab finds drive C: held, takes it over, and sees every file and value the
        first one kept; the first then stops writing."""
        first = self.page
        self.drop(["TWO.NDB"])
        second = self.browser.client.open_page(url)
        second.wait_for("window.page && !document.getElementById('elsewhere').hidden", what="the second tab to find C: held")
        self.check(second.evaluate("!page.waiting") and "another tab" in second.evaluate("statusLine.textContent"),
                   "a second tab says the drive is open elsewhere and does not start on it")
        second.evaluate("document.getElementById('takeover').click(); true")
        self.wait_program(second)
        first.wait_for("page.driveLost && !document.getElementById('elsewhere').hidden", what="the first tab to let go")
        self.check("another tab" in first.evaluate("statusLine.textContent"),
                   "after the takeover the first tab says it has stopped")
        self.page = second
        self.compare("after", "the second tab shows the values the first saved", palette="plain")
        self.check("TWO.NDB" in second.evaluate("FS.readdir('/c/_DAT').join(' ')"),
                   "and the file the first added just before")
        presents = first.evaluate("page.presents")
        self.page = first
        self.key("Tab")
        dropped = first.evaluate("addFiles([]) && true")
        self.check(first.evaluate("page.presents") == presents and dropped,
                   "the first tab takes no keys any more")
        # The first takes it back from a second that no longer answers (as a tab the browser
        # froze): after a while the lock is taken from it, and the second stops all the same.
        second.evaluate("channel.onmessage = null; true")
        first.evaluate("page.backMark = 1; document.getElementById('takeover').click(); true")
        first.wait_for("window.page && page.backMark === undefined", what="the first tab to start again")
        self.wait_program(first)
        second.wait_for("page.driveLost", timeout=15, what="the second tab to find its lock taken")
        self.page = first
        self.compare("after", "a tab that does not answer has the drive taken from it, values kept", palette="plain")

    def resize_and_palette(self):
        self.page.call("Emulation.setDeviceMetricsOverride", width=800, height=500, deviceScaleFactor=1, mobile=False)
        self.page.wait_for("page.scale === 1", what="the page to take scale 1 in a smaller window")
        self.compare("after", "in a smaller window the canvas takes scale 1, the same screen")
        # The screen's 640 pixels twice over fill a 1280-pixel window exactly.
        self.page.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
        self.page.wait_for("page.scale !== 1", timeout=5, what="the page to take a larger scale")
        self.check(self.page.evaluate("page.scale") == 2, "a 1280-pixel-wide window shows scale 2")
        self.page.call("Emulation.clearDeviceMetricsOverride")
        self.page.wait_for("page.scale === 2", what="scale 2 again")
        self.page.evaluate("document.getElementById('palette').value = 'plain';"
                           "document.getElementById('palette').dispatchEvent(new Event('change')); true")
        self.compare("after", "the plain palette shows black on white", palette="plain")
        self.page.evaluate("document.getElementById('screen').focus(); true")
        colours = self.page.evaluate("[getComputedStyle(document.getElementById('screen')).boxShadow,"
                                     " getComputedStyle(document.body).backgroundColor]")
        ring, ground = (re.findall(r"\d+", c)[:3] for c in colours)
        ratio = contrast([int(v) for v in ring], [int(v) for v in ground])
        self.check(ratio >= 3, f"the focus ring on the plain palette stands {ratio:.2f}:1 against the page, 3:1 or more",
                   repr(colours))

    def clipboard(self):
        """Cut, copy and paste keys through the browser's own clipboard and its clipboard events, in
        code page 437 with '?'. The keys carry the editing command that the browser's key bindings
        give them, as a real keyboard's would."""
        client = self.browser.client
        origin = self.page.evaluate("location.origin")
        client.call("Browser.grantPermissions", origin=origin,
                    permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
        self.page.evaluate("navigator.clipboard.writeText('\\u00e9\\u20acx\\n').then(function() { return true; })",
                           await_promise=True)
        self.keys(("l", ALT), ("v", CTRL, ["paste"]))
        self.keys(("p", ALT), ("l", ALT), ("Insert", CTRL, ["copy"]))
        copied = self.page.evaluate("navigator.clipboard.readText()", await_promise=True)
        self.check(copied == "\u00e9?x", "Ctrl+V pastes the browser's clipboard in code page 437 with '?', "
                   "and Ctrl+Ins copies it back as UTF-8", repr(copied))
        self.keys(("l", ALT), ("Delete", SHIFT, ["cut"]), ("p", ALT), ("Insert", SHIFT, ["paste"]))
        pasted = self.page.evaluate("navigator.clipboard.readText()", await_promise=True)
        self.keys(("p", ALT), ("c", CTRL, ["copy"]))
        copied = self.page.evaluate("navigator.clipboard.readText()", await_promise=True)
        self.check(pasted == "\u00e9?x" and copied == "\u00e9?x",
                   "Shift+Del cuts the field to the clipboard and Shift+Ins pastes it into another",
                   repr((pasted, copied)))

    def reset(self):
        """The reset control asks first; only a Yes clears the drive (and the page starts anew)."""
        click = "document.getElementById('reset').click(); true"
        client = self.browser.client
        client.dialog_answer = False
        self.page.evaluate(click)
        files = "FS.readdir('/c').filter(function(n) { return n[0] !== '.'; }).sort().join(' ')"
        self.check(self.page.evaluate(files) == "_DAT envtune.cfg" and
                   "NOTES.NDB" in self.page.evaluate("FS.readdir('/c/_DAT').join(' ')"),
                   "a reset answered with Cancel leaves drive C: as it was", self.page.evaluate(files))
        client.dialog_answer = True
        self.page.evaluate("page.resetMark = 1; " + click)
        self.page.wait_for("window.page && page.resetMark === undefined", what="the page to load again")
        self.wait_program()
        self.compare("start", "a reset answered with OK clears the drive: the defaults again", palette="plain")
        self.check(self.page.evaluate(files) == "_DAT" and self.page.evaluate("FS.readdir('/c/_DAT').length") == 2,
                   "and C: is new, with an empty _DAT", self.page.evaluate(files))
        client.dialog_answer = None

    def blocked_storage(self, url):
        """Without IndexedDB the page starts on a drive in memory, says so, and still offers
        NOTE.ENV."""
        browser = cdp.Chromium(self.args.chromium)
        try:
            client = browser.client
            page = client.new_page()
            # As where cookies are blocked: touching indexedDB throws.
            page.call("Page.addScriptToEvaluateOnNewDocument", source=(
                "Object.defineProperty(window, 'indexedDB', { get: function() {"
                " throw new DOMException('The user denied permission to access the database.', 'SecurityError'); } });"))
            page.call("Page.navigate", url=url)
            self.wait_program(page)
            notice = page.evaluate("document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent")
            self.check("nothing on it is kept" in notice, "blocked storage: the page starts and says nothing is kept", notice)
            self.page_shot("blocked", page)
            folder = tempfile.mkdtemp(dir=self.work, prefix="downloads-")
            client.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
            saved, self.page = self.page, page
            self.keys("F10", "F3")
            self.page = saved
            note = self.downloaded(folder, "NOTE.ENV")
            status = page.evaluate("statusLine.textContent")
            self.check(len(note) == 168 and status.startswith("Saved") and "Error" not in status,
                       "and NOTE.ENV is still offered after a save", status)
        finally:
            browser.close()

    def firefox(self, url):
        """The main key scenario once in Firefox ESR, over its own remote protocol."""
        if not self.args.firefox:
            print("SKIPPED: Firefox ESR is not installed here")
            return
        browser = bidi.Firefox(self.args.firefox)
        try:
            browser.navigate(url)
            browser.wait_for("window.page && page.waiting && !page.ending", what="the program in Firefox")
            browser.evaluate("document.getElementById('screen').focus()")

            def compare(reference, what):
                want = read_png_bits(self.shot(reference))
                ink, glass = PALETTES["lcd"]
                got = browser.evaluate(CANVAS_BITS % (list(ink), list(glass)))
                if isinstance(got, str):
                    return self.check(False, what, got)
                diff = sum(1 for y in range(HEIGHT) for x in range(WIDTH) if got[y][x] != want[y][x])
                return self.check(not diff, what, f"{diff} pixels differ")
            compare("start", "Firefox: the first screen is the headless front end's")
            self.check(browser.evaluate("document.getElementById('focus').textContent") == "Page Length 60",
                       "Firefox: the focus region says Page Length 60")
            browser.keys("Tab", "7", "F10")
            browser.wait_for("page.waiting", what="the question in Firefox")
            compare("question", "Firefox: after Tab \"7\" F10 the canvas is the headless screenshot")
            browser.keys("F3")
            browser.wait_for("page.runs === 1 && page.waiting && !page.ending", what="the save in Firefox")
            note = bytes(browser.evaluate("Array.from(FS.readFile('/c/_DAT/' + FS.readdir('/c/_DAT').filter("
                                          "function(n) { return n.toUpperCase() === 'NOTE.ENV'; })[0]))"))
            status = browser.evaluate("statusLine.textContent")
            self.check(note == self.first_note and status.startswith("Saved: NOTE.ENV (168 bytes)"),
                       "Firefox: F3 writes the native program's NOTE.ENV and offers it", status)
        finally:
            browser.close()

    def size(self):
        """The site's files as sent: each plain, and where it has them, its gzip and brotli copies."""
        raw = packed = brotli = 0
        for name in sorted(os.listdir(self.args.site)):
            if name.endswith((".gz", ".br")):
                continue
            path = os.path.join(self.args.site, name)
            n = os.path.getsize(path)
            g = os.path.getsize(path + ".gz") if os.path.exists(path + ".gz") else n
            b = os.path.getsize(path + ".br") if os.path.exists(path + ".br") else g
            raw, packed, brotli = raw + n, packed + g, brotli + b
            print(f"      {name}: {n} bytes, {g} with gzip, {b} with brotli")
        print(f"      the site: {raw} bytes, {packed} with gzip, {brotli} with brotli")
        self.check(packed < SIZE_GOAL, f"the page's files take {packed} bytes with gzip, under {SIZE_GOAL}")

    def run(self):
        try:
            self.references()
            self.run_page()
            url = self.serve()
            self.phone(url)
            self.blocked_storage(url)
            self.offline()
            self.deploy()
            self.plain_http()
            self.firefox(url)
        except (Failed, BadShot, cdp.ProtocolError, OSError, subprocess.SubprocessError) as e:
            self.check(False, "the run went on to its end", str(e))
        finally:
            if getattr(self, "browser", None):
                self.browser.close()
            if getattr(self, "server", None):
                self.server.shutdown()
            shutil.rmtree(self.work, ignore_errors=True)
        self.size()
        print(f"web: {self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, help="the source tree, whose tools/web.sh builds the page")
    parser.add_argument("--envtune", required=True, help="the native program, for the headless screenshots")
    parser.add_argument("--build", required=True, help="the folder the page is built in")
    args = parser.parse_args()
    # Firefox ESR for one run of the main scenario: installed here when missing, as CI needs it.
    if not bidi.find_firefox():
        subprocess.run([os.path.join(args.source, "tools", "install-deps.sh"), "firefox-esr"], stdin=subprocess.DEVNULL)
    args.firefox = bidi.find_firefox()
    if not args.firefox and os.environ.get("CI") == "true":
        print("web: 0 passed, 1 failed (Firefox ESR could not be installed)")
        return 1
    args.chromium = cdp.find_chromium()
    missing = [name for name, found in (("Emscripten (emcc)", shutil.which("emcc")), ("Chromium", args.chromium))
               if not found]
    if missing:
        print("SKIPPED: the web page test needs " + " and ".join(missing) + ", which is not installed here")
        return SKIP
    build = subprocess.run([os.path.join(args.source, "tools", "web.sh"), "build"], capture_output=True, text=True,
                           env=dict(os.environ, ENVTUNE_WEB_BUILD=args.build))
    if build.returncode != 0:
        print(build.stdout[-4000:], build.stderr[-4000:])
        print("web: 0 passed, 1 failed (the page did not build)")
        return 1
    args.site = os.path.join(args.build, "site")
    return WebTest(args).run()


if __name__ == "__main__":
    sys.exit(main())
