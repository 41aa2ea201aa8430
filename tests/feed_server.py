#!/usr/bin/env python3
"""A web server for the feed tests, on 127.0.0.1 and a free port only.

Prints its port on the first line of standard output, then serves until it
is terminated. Files under the directory given as the only argument are
served at /files/<name> with an ETag made from their content (a matching
If-None-Match gets 304), so a test changes a feed by rewriting its file.
/latin1/<name> serves the same file as text/xml in ISO-8859-1, /located/<name>
with a Content-Location elsewhere. The other paths are the awkward answers
real servers give.
"""
import gzip
import hashlib
import http.server
import os
import sys
import time

ROOT = sys.argv[1]
FEED = (b'<?xml version="1.0"?><rss version="2.0"><channel><title>%s</title>'
        b'<item><title>Only item</title><link>http://127.0.0.1/a.html</link></item></channel></rss>')


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/rss+xml", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def serve_file(self, name, content_type=None, headers=()):
        path = os.path.join(ROOT, os.path.basename(name))
        if not os.path.isfile(path):
            return self.send_body(404, b"not here", "text/plain")
        with open(path, "rb") as f:
            body = f.read()
        etag = '"%s"' % hashlib.sha1(body).hexdigest()[:16]
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        kind = content_type or ("text/html" if name.endswith(".html") else "application/xml")
        self.send_body(200, body, kind,
                       [("ETag", etag), ("Last-Modified", "Tue, 03 Jun 2003 09:39:21 GMT")] + list(headers))

    def do_GET(self):
        path = self.path.split("?")[0]
        if path.startswith("/files/"):
            return self.serve_file(path[len("/files/"):])
        if path.startswith("/latin1/"):
            return self.serve_file(path[len("/latin1/"):], "text/xml; charset=iso-8859-1")
        if path.startswith("/located/"):
            return self.serve_file(path[len("/located/"):], None, [("Content-Location", "/elsewhere/deep/feed.xml")])
        if path == "/loop":
            return self.redirect("/loop")
        if path == "/to-file":
            return self.redirect("file:///etc/passwd")
        if path == "/to-feed":
            return self.redirect("/files/rss2.xml")
        if path == "/missing":
            return self.send_body(404, b"gone", "text/plain")
        if path == "/broken":
            return self.send_body(500, b"oops", "text/plain")
        if path == "/slow":
            time.sleep(4)
            return self.send_body(200, FEED % b"Too late")
        if path == "/huge":
            # no length given: only counting the bytes can stop it
            self.send_response(200)
            self.send_header("Content-Type", "application/xml")
            self.end_headers()
            chunk = b"<!-- padding -->" * 4096
            try:
                for _ in range(10 * 1024 * 1024 // len(chunk) + 1):
                    self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if path == "/gzip":
            return self.send_body(200, gzip.compress(FEED % b"Packed feed"),
                                  headers=[("Content-Encoding", "gzip")])
        if path == "/agent":
            agent = self.headers.get("User-Agent", "").encode("ascii", "replace")
            return self.send_body(200, FEED % agent.replace(b"&", b"&amp;").replace(b"<", b"&lt;"))
        return self.send_body(404, b"unknown", "text/plain")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
