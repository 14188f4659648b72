"""How the page is delivered and kept: its pre-compressed files, the offline copy (a server gone,
one that never answers), a deploy between loads, and plain HTTP under a name that is not
localhost, where one tab still holds drive C: and a save stores only its own changes. A part of
the web page test (web_test.py), which it takes its helpers from."""
import gzip
import json
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import cdp


class Delivery:
    def compressed(self):
        """Each text file goes out as its pre-compressed copy where the browser takes one."""
        base = f"http://127.0.0.1:{self.server.server_port}/"
        for name, encoding, suffix in (("envtune.wasm", "br", ".br"), ("page.js", "gzip", ".gz"), ("", "gzip", ".gz")):
            request = urllib.request.Request(base + name, headers={"Accept-Encoding": encoding})
            with urllib.request.urlopen(request, timeout=10) as r:
                body, headers = r.read(), r.headers
            plain = open(os.path.join(self.args.site, name or "index.html"), "rb").read()
            kept = open(os.path.join(self.args.site, (name or "index.html") + suffix), "rb").read()
            self.check(headers.get("Content-Encoding") == encoding and body == kept and len(body) < len(plain) and
                       (encoding != "gzip" or gzip.decompress(body) == plain) and headers.get("Vary") == "Accept-Encoding",
                       f"the server sends {name or 'the page'} as its {encoding} copy, {len(body)} of {len(plain)} bytes",
                       repr(dict(headers)))
        arrived = self.page.evaluate("performance.getEntriesByType('resource').filter(function(e) {"
                                     " return /envtune[.]wasm$/.test(e.name); }).map(function(e) {"
                                     " return [e.encodedBodySize, e.decodedBodySize]; })[0]")
        self.check(arrived and 0 < arrived[0] < arrived[1] * 0.9, "and the browser took envtune.wasm compressed", repr(arrived))

    def offline(self):
        """After one visit (which fetches the page once) the page starts with the server gone and
        with one that accepts and never answers, and Chromium finds it installable."""
        url = self.serve()   # an origin of its own, so its offline copy is the only one
        browser = cdp.Chromium(self.args.chromium)
        hanging = None
        try:
            page = browser.client.open_page(url)
            self.wait_program(page)
            page.evaluate("navigator.serviceWorker.ready.then(function() { return true; })", await_promise=True)
            page.wait_for("navigator.serviceWorker.controller !== null", what="the service worker to take the page")
            pages = [path for path in self.asked if path in ("/", "/index.html")]
            self.check(pages == ["/"], "the first visit fetches the page once, its offline copy included", repr(self.asked))
            errors = page.call("Page.getInstallabilityErrors").get("installabilityErrors")
            self.check(errors == [], "Chromium reports no installability error", repr(errors))
            manifest = page.call("Page.getAppManifest")
            data = json.loads(manifest.get("data") or "{}")
            icons = {(icon["sizes"], icon.get("purpose", "any")) for icon in data.get("icons", [])}
            self.check(not manifest.get("errors") and data.get("display") == "standalone" and data.get("id") and
                       {("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= icons,
                       "the manifest has an id, a window of its own, 192 and 512 px and maskable icons",
                       repr((manifest.get("errors"), data.get("id"), icons)))
            port = self.server.server_port
            self.stop_serving()
            page.call("Page.reload")
            time.sleep(0.2)
            self.wait_program(page)
            self.check(page.evaluate("page.presents") > 0, "with the server gone the page starts from its offline copy")
            # A server that takes the connection and never answers.
            hanging = socket.socket()
            hanging.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            hanging.bind(("127.0.0.1", port))
            hanging.listen(16)
            held = []
            threading.Thread(target=lambda: [held.append(hanging.accept()) for _ in range(16)], daemon=True).start()
            page.evaluate("page.hangMark = 1; true")
            page.call("Page.reload")
            page.wait_for("window.page && page.hangMark === undefined && page.waiting", timeout=15,
                          what="the page to start while its server never answers")
            self.check(True, "with a server that never answers the page starts all the same")
            other = browser.client.open_page(url)
            other.wait_for("window.page && /another tab/.test(statusLine.textContent)", timeout=15,
                           what="a new tab to start while the server never answers")
            self.check(True, "and so does a new tab (which finds drive C: held by the first)")
        finally:
            browser.close()
            if hanging:
                hanging.close()

    def deploy(self):
        """A deploy between loads, as a static host takes one: the next load still runs the kept
        build whole, says a new version is here, and its reload runs the new build whole; a deploy
        half done (a new sw.js, an old drive.js) is not taken at all."""
        site = os.path.join(self.work, "deployed")
        shutil.copytree(self.args.site, site)
        url = self.serve(site)
        browser = cdp.Chromium(self.args.chromium)

        def stamp():
            subprocess.run(["cmake", f"-DSITE={site}", "-DTEMPLATE=" + os.path.join(self.args.source, "src", "frontend", "web", "sw.js"),
                            "-DBROTLI=" + (shutil.which("brotli") or ""),
                            "-P", os.path.join(self.args.source, "src", "frontend", "web", "stamp.cmake")],
                           check=True, capture_output=True)

        def append(name, text):
            with open(os.path.join(site, name), "a") as f:
                f.write(text)

        try:
            page = browser.client.open_page(url)
            self.wait_program(page)
            page.evaluate("navigator.serviceWorker.ready.then(function() { return true; })", await_promise=True)
            page.wait_for("navigator.serviceWorker.controller !== null", what="the service worker to take the page")
            append("page.js", "\nwindow.deployed = (window.deployed || '') + 'page';\n")
            append("drive.js", "\nwindow.deployed = (window.deployed || '') + 'drive';\n")
            stamp()
            page.call("Page.reload")
            time.sleep(0.2)
            self.wait_program(page)
            self.check(page.evaluate("window.deployed === undefined"), "after a deploy the next load runs the kept build whole")
            page.wait_for("!document.getElementById('update').hidden", timeout=20, what="the new-version notice")
            self.check("new version" in page.evaluate("document.getElementById('update').textContent"),
                       "and says a new version is here, with a reload", page.evaluate("document.getElementById('update').textContent"))
            other = browser.client.open_page(url)   # a second tab, on the kept build too
            other.wait_for("window.page && !document.getElementById('update').hidden &&"
                           " !document.getElementById('elsewhere').hidden", timeout=20,
                           what="the second tab's new-version notice, drive C: held by the first")
            page.evaluate("document.getElementById('reload').click(); true")
            page.wait_for("window.deployed === 'pagedrive' && page.waiting", timeout=20, what="the new build to run")
            self.check(page.evaluate("document.getElementById('update').hidden"), "its reload runs the new build, both files")
            # The new build runs in the first tab already; the second's reload still loads it.
            other.evaluate("document.getElementById('reload').click(); true")
            try:
                other.wait_for("window.deployed === 'pagedrive'", timeout=5)
                self.check(True, "a second tab's reload, once the first took the new build, loads it too")
            except cdp.ProtocolError:
                self.check(False, "a second tab's reload, once the first took the new build, loads it too")
            old = open(os.path.join(site, "drive.js")).read()
            append("drive.js", "\nwindow.deployed += '2';\n")
            stamp()
            open(os.path.join(site, "drive.js"), "w").write(old)   # the new sw.js is up, drive.js not yet
            for suffix in (".gz", ".br"):
                if os.path.exists(os.path.join(site, "drive.js" + suffix)):
                    os.remove(os.path.join(site, "drive.js" + suffix))
            page.evaluate("navigator.serviceWorker.getRegistration().then(function(r) { return r.update(); })"
                          ".then(function() { return true; }, function() { return true; })", await_promise=True)
            time.sleep(1)
            page.call("Page.reload")
            time.sleep(0.2)
            self.wait_program(page)
            time.sleep(1)
            self.check(page.evaluate("window.deployed === 'pagedrive' && document.getElementById('update').hidden"),
                       "a deploy half done is not taken: the build that runs stays whole, no notice",
                       repr(page.evaluate("[window.deployed, document.getElementById('update').hidden]")))
        finally:
            browser.close()

    def plain_http(self):
        """Served over plain HTTP under a name that is not localhost: no Web Locks, no service
        worker. The page says it runs without offline support and why; still one tab at a time
        holds drive C:, either way round, and a save stores only what its tab changed."""
        url = self.serve().replace("127.0.0.1", "envtune.test")
        browser = cdp.Chromium(self.args.chromium, extra=["--host-resolver-rules=MAP envtune.test 127.0.0.1"])
        try:
            client = browser.client
            # Two tabs that start together: one holds the drive, the other says it is elsewhere.
            both = [client.open_page(url), client.open_page(url)]
            for tab in both:
                tab.wait_for("window.page && (page.waiting || !document.getElementById('elsewhere').hidden)",
                             what="a tab started with the other")
            time.sleep(0.5)
            holders = [tab.evaluate("page.holding && !page.driveLost") for tab in both]
            self.check(holders.count(True) == 1, "of two tabs started at once, one holds drive C:", repr(holders))
            for tab in both:
                client.call("Target.closeTarget", targetId=tab.call("Target.getTargetInfo")["targetInfo"]["targetId"])
            a = client.open_page(url)
            self.wait_program(a)
            self.check(a.evaluate("!window.isSecureContext && !navigator.locks && !navigator.serviceWorker"),
                       "http://envtune.test/ is no secure context: no Web Locks, no service worker")
            offline = a.evaluate("document.getElementById('offline').hidden ? '' : document.getElementById('offline').textContent")
            self.check("without offline support" in offline and "HTTPS" in offline and "localhost" in offline,
                       "the page says it runs without offline support, and why", offline)
            b = client.open_page(url)
            b.wait_for("window.page && !document.getElementById('elsewhere').hidden", what="tab B to find C: held")
            self.check(b.evaluate("!page.waiting && !page.holding") and a.evaluate("page.holding && !page.driveLost"),
                       "tab B finds drive C: held by tab A and does not start on it")
            # B takes it over and adds a file; A, stopped, neither saves nor adds.
            b.evaluate("document.getElementById('takeover').click(); true")
            self.wait_program(b)
            a.wait_for("page.driveLost", what="tab A to let go")
            self.page = b
            self.drop(["MYNOTES.NDB"])
            self.page = a
            self.key("F10")
            self.key("F3")
            time.sleep(0.3)
            a.evaluate("syncDrive().then(function() { return true; })", await_promise=True)
            self.check(a.evaluate("page.runs") == 0, "tab A, stopped, takes no keys")
            # A takes it back: it starts on what B kept, and its save keeps B's file.
            a.evaluate("page.backMark = 1; document.getElementById('takeover').click(); true")
            a.wait_for("window.page && page.backMark === undefined", what="tab A to start again")
            self.wait_program(a)
            b.wait_for("page.driveLost", what="tab B to let go")
            self.check("MYNOTES.NDB" in a.evaluate("FS.readdir('/c/_DAT').join(' ')"),
                       "tab A, back on the drive, finds the file tab B added")
            # A file stored behind A's back (as a tab that held the drive a moment ago did) is
            # not A's to delete: a save stores A's own changes, file by file.
            a.evaluate("new Promise(function(done) { IDBFS.getDB('/c', function(e, db) {"
                       " var t = db.transaction(['FILE_DATA'], 'readwrite');"
                       " t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33206, contents: new Uint8Array([1]) },"
                       " '/c/_DAT/OTHER.NDB'); t.oncomplete = function() { done(true); }; }); })", await_promise=True)
            folder = tempfile.mkdtemp(dir=self.work, prefix="downloads-")
            client.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
            self.keys("F10", "F3")
            self.downloaded(folder, "NOTE.ENV")
            self.wait_stored()
            stored = a.evaluate("new Promise(function(done) { IDBFS.getDB('/c', function(e, db) {"
                                " var r = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();"
                                " r.onsuccess = function() { done(r.result.join(' ')); }; }); })", await_promise=True)
            self.check(all(name in stored for name in ("/c/_DAT/MYNOTES.NDB", "/c/_DAT/OTHER.NDB", "/c/_DAT/note.env")),
                       "tab A's save keeps B's file and one it never saw, beside its NOTE.ENV", stored)
            self.added_only_when_kept(a, b)
        finally:
            browser.close()
            self.page = None
        self.storage_events_only(url)

    def storage_events_only(self, url):
        """Where the browser has no BroadcastChannel the tabs talk through storage events: the
        second finds the drive held and takes it over, and the first stops."""
        browser = cdp.Chromium(self.args.chromium, extra=["--host-resolver-rules=MAP envtune.test 127.0.0.1"])
        try:
            tabs = []
            for _ in range(2):
                tab = browser.client.new_page()
                tab.call("Page.addScriptToEvaluateOnNewDocument", source="delete window.BroadcastChannel;")
                tab.call("Page.navigate", url=url)
                tab.wait_for("window.page && (page.waiting || !document.getElementById('elsewhere').hidden)",
                             what="a tab without BroadcastChannel to start")
                tabs.append(tab)
            a, b = tabs
            self.check(a.evaluate("channel === null && page.holding") and b.evaluate("!page.holding && !page.waiting"),
                       "without BroadcastChannel the second tab finds drive C: held by the first")
            b.evaluate("document.getElementById('takeover').click(); true")
            self.wait_program(b)
            a.wait_for("page.driveLost", what="the first tab to let go")
            self.check(b.evaluate("page.holding") and not a.evaluate("page.holding"),
                       "and takes it over through storage events; the first stops")
            # A third tab whose takeover another tab outruns (that one's id written last) waits
            # again rather than starting on a drive it does not hold.
            c = browser.client.new_page()
            c.call("Page.addScriptToEvaluateOnNewDocument", source="delete window.BroadcastChannel;")
            c.call("Page.navigate", url=url)
            c.wait_for("window.page && !document.getElementById('elsewhere').hidden", what="a third tab to find C: held")
            c.evaluate("claim = function() { return Promise.resolve(false); };"
                       " document.getElementById('takeover').click(); true")
            c.wait_for("!document.getElementById('elsewhere').hidden || page.waiting", timeout=10,
                       what="the third tab to wait again or start")
            time.sleep(0.5)
            self.check(c.evaluate("!page.waiting && !page.holding && !Module.calledRun"),
                       "a tab that lost a takeover to another does not start on drive C:",
                       repr(c.evaluate("[page.waiting, page.holding, Module.calledRun]")))
        finally:
            browser.close()

    def added_only_when_kept(self, a, b):
        """A tab that loses the drive while it reads a file says nothing was added, and the file
        is not on the drive that the other tab holds."""
        a.evaluate("window.reading = null; addFiles([{ name: 'BIG.DAT', arrayBuffer: function() {"
                   " return new Promise(function(done) { window.reading = done; }); } }]); true")
        b.evaluate("page.backMark = 1; document.getElementById('takeover').click(); true")
        b.wait_for("window.page && page.backMark === undefined", what="tab B to start again")
        self.wait_program(b)
        a.wait_for("page.driveLost", what="tab A to let go")
        a.evaluate("window.reading(new ArrayBuffer(300000)); true")
        time.sleep(0.5)
        a.evaluate("page.syncing.then(function() { return true; })", await_promise=True)
        status = a.evaluate("statusLine.textContent")
        b.evaluate("page.backMark = 1; location.reload(); true")
        b.wait_for("window.page && page.backMark === undefined", what="tab B to load again")
        self.wait_program(b)
        self.check("Added" not in status and "another tab" in status and
                   "BIG.DAT" not in b.evaluate("FS.readdir('/c/_DAT').join(' ')"),
                   "a file read while the drive went to another tab is not said to be added, nor kept", status)
