#!/usr/bin/env python3
"""A small web site for the converter's tests, on 127.0.0.1 and a free port.

Prints its port on the first line of standard output, then serves until it
is terminated. Every page is made here; the awkward answers (a redirect, a
404, a page robots.txt forbids, a gzip-encoded page, a page whose charset is
only in the header, a picture, pages without a suffix, links to another host
and to file:, a deep chain, a page that stalls, pages with a <base>) are
paths of /site/.
"""
import gzip
import sys
import time

import loopback_http


def page(title, body):
    return ("<!DOCTYPE html><html><head><title>%s</title></head><body>%s</body></html>" % (title, body)).encode()


class Handler(loopback_http.Handler):
    protocol_version = "HTTP/1.1"

    def index(self):
        port = self.server.server_address[1]
        return page("Test site", (
            "<h1 id='top'>Test site</h1>"
            "<p><a href='intro'>Intro</a> <a href='intro#part'>Its part</a> <a href='page.php?id=3&amp;x=1'>Query</a></p>"
            "<p><a href='moved'>Moved</a> <a href='missing.html'>Missing</a> <a href='private/secret.html'>Secret</a></p>"
            "<p><a href='packed.html'>Packed</a> <a href='latin'>Latin</a> <a href='picture.png'>Picture</a></p>"
            "<p><a href='http://localhost:%d/site/other.html'>Other host</a> <a href='file:///etc/passwd'>File</a>"
            " <a href='../outside.html'>Outside</a> <a href='chain/1'>Chain</a> <a href='#top'>Top</a></p>" % port))

    def do_GET(self):
        path = self.path
        if path == "/robots.txt":
            return self.send(200, b"User-agent: *\nDisallow: /site/private/\n", "text/plain")
        if path in ("/site/", "/site/index.html"):
            return self.send(200, self.index())
        if path == "/site":
            return self.redirect("/site/")
        if path == "/site/intro":
            return self.send(200, page("Intro", "<p>Intro words.</p>" + "<p>filler</p>" * 5 +
                                       "<h2 id='part'>The part</h2><p><a href='./'>Home</a></p>"))
        if path == "/site/page.php?id=3&x=1":
            return self.send(200, page("Query", "<p>Query words.</p>"))
        if path == "/site/moved":
            return self.redirect("/site/target.html")
        if path == "/site/target.html":
            return self.send(200, page("Target", "<p>Target words. <a href='moved'>Again</a></p>"))
        if path == "/site/private/secret.html":
            return self.send(200, page("Secret", "<p>Secret words.</p>"))
        if path == "/site/packed.html":
            return self.send(200, gzip.compress(page("Packed", "<p>Packed words.</p>")), "text/html",
                             [("Content-Encoding", "gzip")])
        if path == "/site/latin":
            body = page("Latin", "<p>\u041f\u0440\u0438\u0432\u0435\u0442 words.</p>").decode().encode("cp1251")
            return self.send(200, body, "text/html; charset=windows-1251")
        if path == "/site/accents":
            return self.send(200, page("Accents", "<p><a href='caf\u00e9.html'>Caf\u00e9</a> "
                                                  "<a href='\u043c\u0438\u0440.html'>\u041c\u0438\u0440</a></p>"),
                             "text/html; charset=utf-8")
        if path == "/site/caf%C3%A9.html":
            return self.send(200, page("Cafe", "<p>Cafe words.</p>"))
        if path == "/site/%D0%BC%D0%B8%D1%80.html":
            return self.send(200, page("Mir", "<p>Mir words.</p>"))
        if path == "/site/based":  # its links lead below chain/
            return self.send(200, ("<!DOCTYPE html><html><head><title>Based</title><base href='chain/'>"
                                   "<base href='/elsewhere/'></head><body><p><a href='1'>One</a>"
                                   " <a href='../intro'>Intro</a> <a href='#end'>End</a></p></body></html>").encode())
        if path == "/site/filebase":  # a base that is no web address counts for nothing
            return self.send(200, ("<!DOCTYPE html><html><head><title>File base</title><base href='file:///etc/'>"
                                   "</head><body><p><a href='intro'>Intro</a> <a href='passwd'>Passwd</a></p>"
                                   "</body></html>").encode())
        if path == "/site/waits":
            return self.send(200, page("Waits", "<p><a href='slow'>Slow</a> <a href='intro'>Intro</a></p>"))
        if path == "/site/slow":  # answers only after the client has given up (10 s at most)
            time.sleep(10)
            try:
                return self.send(200, page("Slow", "<p>Late words.</p>"))
            except (BrokenPipeError, ConnectionResetError):
                return
        if path == "/site/picture.png":
            return self.send(200, b"\x89PNG\r\n\x1a\n", "image/png")
        if path.startswith("/site/chain/") and path[len("/site/chain/"):].isdigit():
            n = int(path[len("/site/chain/"):])
            more = "<a href='%d'>Next</a>" % (n + 1) if n < 5 else ""
            return self.send(200, page("Chain %d" % n, "<p>Link %d. %s</p>" % (n, more)))
        if path == "/site/book.epub":
            with open(sys.argv[1], "rb") as f:
                return self.send(200, f.read(), "application/epub+zip")
        if path == "/many/":  # more pages than a run fetches
            return self.send(200, page("Many", "".join("<a href='%d'>%d</a> " % (n, n) for n in range(2010))))
        if path.startswith("/many/"):
            return self.send(200, page("Page", "<p>Page %s</p>" % path[len("/many/"):]))
        if path == "/huge":  # past the 10 MB a response may hold
            chunk = b"<p>padding</p>" * 4096
            return self.send_stream("text/html", chunk, 11 * 1024 * 1024 // len(chunk), True)
        if path == "/loop":
            return self.redirect("/loop")
        if path == "/to-file":
            return self.redirect("file:///etc/passwd")
        if path == "/outside.html":
            return self.send(200, page("Outside", "<p>Outside words.</p>"))
        return self.send(404, b"not here", "text/plain")


loopback_http.serve(Handler)
