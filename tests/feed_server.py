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
import os
import sys
import time

import loopback_http

ROOT = sys.argv[1]
FEED = (b'<?xml version="1.0"?><rss version="2.0"><channel><title>%s</title>'
        b'<item><title>Only item</title><link>http://127.0.0.1/a.html</link></item></channel></rss>')


class Handler(loopback_http.Handler):
    protocol_version = "HTTP/1.0"
    default_type = "application/rss+xml"

    def serve_file(self, name, content_type=None, headers=()):
        path = os.path.join(ROOT, os.path.basename(name))
        if not os.path.isfile(path):
            return self.send(404, b"not here", "text/plain")
        with open(path, "rb") as f:
            body = f.read()
        etag = '"%s"' % hashlib.sha1(body).hexdigest()[:16]
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        kind = content_type or ("text/html" if name.endswith(".html") else "application/xml")
        self.send(200, body, kind,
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
        if path.startswith("/chain/"):  # /chain/N: N redirects, then the feed
            left = int(path[len("/chain/"):] or 0)
            return self.redirect("/chain/%d" % (left - 1) if left > 1 else "/files/rss2.xml")
        if path == "/missing":
            return self.send(404, b"gone", "text/plain")
        if path == "/broken":
            return self.send(500, b"oops", "text/plain")
        if path == "/slow":
            time.sleep(4)
            return self.send(200, FEED % b"Too late")
        if path == "/huge":
            # no length given: only counting the bytes can stop it
            chunk = b"<!-- padding -->" * 4096
            return self.send_stream("application/xml", chunk, 10 * 1024 * 1024 // len(chunk) + 1, False)
        if path == "/gzip":
            return self.send(200, gzip.compress(FEED % b"Packed feed"),
                                  headers=[("Content-Encoding", "gzip")])
        if path == "/agent":
            agent = self.headers.get("User-Agent", "").encode("ascii", "replace")
            return self.send(200, FEED % agent.replace(b"&", b"&amp;").replace(b"<", b"&lt;"))
        return self.send(404, b"unknown", "text/plain")


loopback_http.serve(Handler)
