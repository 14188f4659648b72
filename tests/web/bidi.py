"""Debian's Firefox ESR, headless with a fresh profile, driven over its own WebDriver BiDi remote
protocol (--remote-debugging-port): no separate driver program."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from cdp import ProtocolError, WebSocket

# A test profile that asks nothing of the network on its own.
PREFS = {
    "app.normandy.enabled": False, "app.update.disabledForTesting": True, "browser.shell.checkDefaultBrowser": False,
    "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False, "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False, "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "browser.download.useDownloadDir": True,
}

# WebDriver's key values.
KEYS = {"Tab": "\ue004", "Enter": "\ue007", "Esc": "\ue00c", "F3": "\ue033", "F10": "\ue03a"}


def find_firefox():
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Firefox:
    def __init__(self, executable, timeout=60):
        self.profile = tempfile.mkdtemp(prefix="envtune-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in PREFS.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.process = subprocess.Popen([executable, "--headless", "--no-remote", "--profile", self.profile,
                                         "--remote-debugging-port=0", "about:blank"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.log = []
        found = threading.Event()
        self.url = None

        def read():
            for raw in self.process.stderr:
                line = raw.decode(errors="replace")
                self.log.append(line)
                m = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if m and not self.url:
                    self.url = m.group(1)
                    found.set()
        threading.Thread(target=read, daemon=True).start()
        if not found.wait(timeout):
            self.close()
            raise ProtocolError("Firefox did not start its remote protocol: " + "".join(self.log)[-2000:])
        self.ws = WebSocket(self.url + "/session", timeout)
        self.next_id = 0
        self.call("session.new", capabilities={"alwaysMatch": {"acceptInsecureCerts": True}})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.receive())
            if reply.get("id") != wanted:
                continue   # an event
            if reply.get("type") == "error":
                raise ProtocolError(f"{method}: {reply.get('error')}: {reply.get('message')}")
            return reply.get("result", {})

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression, await_promise=False):
        """The expression's value, through JSON."""
        result = self.call("script.evaluate", expression=f"JSON.stringify({expression})",
                           target={"context": self.context}, awaitPromise=await_promise)
        if result.get("type") == "exception":
            raise ProtocolError(f"{expression}: {result.get('exceptionDetails', {}).get('text')}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def wait_for(self, expression, timeout=30, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(f"!!({expression})"):
                return
            time.sleep(0.05)
        raise ProtocolError(f"timed out waiting for {what or expression}")

    def keys(self, *names):
        """Each key pressed and let go, as the keyboard's real events."""
        actions = []
        for name in names:
            value = KEYS.get(name, name)
            actions += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def close(self):
        try:
            if getattr(self, "ws", None):
                self.call("browser.close")
        except (ProtocolError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
