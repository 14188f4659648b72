"""A small DevTools protocol client over a WebSocket, from the standard library alone, and the
system's Chromium started headless with a fresh profile."""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.parse


class ProtocolError(Exception):
    pass


class WebSocket:
    """The client side of RFC 6455: masked text frames out, whole messages in."""

    def __init__(self, url, timeout):
        parts = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n"
                   "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ProtocolError("the browser closed the connection during the handshake")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ProtocolError("no WebSocket upgrade: " + head.decode(errors="replace"))

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise ProtocolError("the browser closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 1 << 16:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise ProtocolError("the browser closed the WebSocket")
            if opcode in (0, 1, 2):
                message += payload
                if b0 & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


class Session:
    """One target's commands (a page), over the browser's connection."""

    def __init__(self, client, session_id):
        self.client = client
        self.session_id = session_id

    def call(self, method, **params):
        return self.client.call(method, session_id=self.session_id, **params)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise ProtocolError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        raise ProtocolError(f"timed out waiting for {what or expression}")


class Client:
    def __init__(self, url, timeout=60):
        self.ws = WebSocket(url, timeout)
        self.next_id = 0
        self.events = []
        self.dialog_answer = None   # True accepts a dialog the page opens, False dismisses it

    def _send(self, method, session_id, params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session_id:
            message["sessionId"] = session_id
        self.ws.send(json.dumps(message))
        return self.next_id

    def call(self, method, session_id=None, **params):
        wanted = self._send(method, session_id, params)
        while True:
            reply = json.loads(self.ws.receive())
            if reply.get("id") == wanted:
                if "error" in reply:
                    raise ProtocolError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)
                # A confirm() blocks the call that opened it until it is answered.
                if reply["method"] == "Page.javascriptDialogOpening" and self.dialog_answer is not None:
                    self._send("Page.handleJavaScriptDialog", reply.get("sessionId"), {"accept": self.dialog_answer})

    def new_page(self):
        """A blank page, for settings that must be in place before the page loads."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        session = Session(self, self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"])
        session.call("Page.enable")
        session.call("Runtime.enable")
        # A headless page has the focus only when asked for; the canvas's key handler needs it.
        session.call("Emulation.setFocusEmulationEnabled", enabled=True)
        return session

    def open_page(self, url):
        session = self.new_page()
        session.call("Page.navigate", url=url)
        return session

    def close(self):
        self.ws.close()


def find_chromium():
    """The browser named by ENVTUNE_CHROMIUM, else the first Chromium on PATH; None when absent."""
    named = os.environ.get("ENVTUNE_CHROMIUM")
    if named:
        return shutil.which(named) or (named if os.access(named, os.X_OK) else None)
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Chromium:
    """Headless Chromium with a fresh profile, its DevTools port found in the profile folder."""

    def __init__(self, executable, window=(1400, 800), timeout=60, extra=()):
        self.profile = tempfile.mkdtemp(prefix="envtune-chromium-")
        args = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                f"--window-size={window[0]},{window[1]}", *extra, "about:blank"]
        # Chromium's sandbox refuses to run as root; elsewhere it stays on.
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.log = open(os.path.join(self.profile, "stderr.log"), "w+b")
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while not os.path.exists(port_file) or len(open(port_file).read().split()) < 2:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.log.seek(0)
                raise ProtocolError("Chromium did not start: " + self.log.read().decode(errors="replace")[-2000:])
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self.client = Client(f"ws://127.0.0.1:{port}{path}", timeout)

    def close(self):
        try:
            self.client.call("Browser.close")
        except (ProtocolError, OSError):
            pass
        self.client.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)
