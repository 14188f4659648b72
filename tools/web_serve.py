#!/usr/bin/env python3
"""Serves the web page's folder as a static host should: each file's pre-compressed copy
(FILE.br, else FILE.gz) where the browser accepts it, with its own type and Vary:
Accept-Encoding, and Cache-Control: no-cache, so a browser asks again before using what it
keeps and a new deploy is seen at the next visit.

    tools/web_serve.py FOLDER [PORT [ADDRESS]]     (port 8000 on 127.0.0.1 by default)
"""
import functools
import http.server
from http.server import ThreadingHTTPServer
import os
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                             ".js": "text/javascript"})

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()   # the redirect to the folder's name with its slash
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()   # its 404
        accepted = {part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")}
        for encoding, suffix in ENCODINGS:
            if encoding in accepted and os.path.isfile(path + suffix):
                return self.send_file(path + suffix, self.guess_type(path), encoding)
        return self.send_file(path, self.guess_type(path), None)

    def send_file(self, path, kind, encoding):
        f = open(path, "rb")
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f

    def log_message(self, *args):
        pass


def server(folder, port=0, address="127.0.0.1"):
    """A threading server of the folder; its port is server.server_port."""
    return ThreadingHTTPServer((address, port), functools.partial(Handler, directory=folder))


if __name__ == "__main__":
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    address = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
    httpd = server(folder, port, address)
    print(f"Envtune: http://{address}:{port}/", flush=True)
    httpd.serve_forever()
