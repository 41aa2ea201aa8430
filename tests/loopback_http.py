"""loopback_http.py -- what the tests' web servers share: a quiet request
handler with one way to send an answer, and serving on 127.0.0.1 at a free
port whose number is printed on the first line of standard output.
"""
import http.server

_DEFAULT = object()


class Handler(http.server.BaseHTTPRequestHandler):
    default_type = "text/html"  # a subclass's usual Content-Type

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type=_DEFAULT, headers=()):
        """An answer with its length; content_type None sends none."""
        if content_type is _DEFAULT:
            content_type = self.default_type
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, where):
        self.send(302, b"", None, [("Location", where)])

    def send_stream(self, content_type, chunk, count, sized):
        """count copies of chunk, with their length or (sized false) without,
        for a client that gives up before the end."""
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if sized:
            self.send_header("Content-Length", str(count * len(chunk)))
        self.end_headers()
        try:
            for _ in range(count):
                self.wfile.write(chunk)
        except (BrokenPipeError, ConnectionResetError):
            pass


class _Server(http.server.ThreadingHTTPServer):
    # a busy test machine must not refuse the programs' connections: the
    # default backlog of 5 overflows when its accepting thread falls behind
    request_queue_size = 128
    daemon_threads = True


def serve(handler):
    server = _Server(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
