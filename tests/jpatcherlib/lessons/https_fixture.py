#!/usr/bin/env python3
"""A small HTTPS server on 127.0.0.1 for the remote lesson tests.

Usage: https_fixture.py ROOT CERT KEY PORTFILE

Serves the files below ROOT with status 200. ROOT/routes.json may map a path
to a planned answer: {"status": 301, "location": "...", "length": N} (a
"length" announces that many bytes and sends a few), or {"stall": true}: the
request is taken and never answered. Writes the port it
listens on to PORTFILE once it listens, and runs until it is killed.
"""

import http.server
import json
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        root = self.server.root
        routes = {}
        try:
            with open(os.path.join(root, "routes.json")) as f:
                routes = json.load(f)
        except OSError:
            pass
        plan = routes.get(self.path)
        if plan is not None and plan.get("stall"):
            time.sleep(3600)
            return
        if plan is not None:
            self.send_response(plan.get("status", 200))
            if "location" in plan:
                self.send_header("Location", plan["location"])
            body = plan.get("body", "").encode()
            self.send_header("Content-Length", str(plan.get("length", len(body))))
            self.end_headers()
            self.wfile.write(body)
            return
        name = os.path.normpath(os.path.join(root, self.path.lstrip("/")))
        if not name.startswith(root) or not os.path.isfile(name):
            self.send_error(404)
            return
        with open(name, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    root, cert, key, portfile = sys.argv[1:5]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.root = os.path.realpath(root)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(portfile + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(portfile + ".part", portfile)
    server.serve_forever()


if __name__ == "__main__":
    main()
