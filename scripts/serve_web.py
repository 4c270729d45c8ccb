#!/usr/bin/env python3
"""Serves a folder over HTTP, sending FILE.gz beside FILE when the client accepts gzip.

    serve_web.py FOLDER [--port N] [--bind ADDRESS]

The compressed copy goes out with Content-Encoding: gzip and the original's Content-Type, so
the browser unpacks it as it arrives. Only files inside FOLDER are served (no listings, no
paths out of it); it listens on 127.0.0.1 unless told otherwise. Standard library only.
"""
import argparse
import email.utils
import http.server
import mimetypes
import os
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".data": "application/octet-stream",
}


def accepts_gzip(header):
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*"):
            q = params.strip()
            try:
                return not (q.startswith("q=") and float(q[2:]) == 0)
            except ValueError:
                return False
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."
    server_version = "tarn-serve"
    protocol_version = "HTTP/1.1"

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith("/"):
            path += "index.html"
        full = os.path.realpath(os.path.join(self.root, path.lstrip("/")))
        if os.path.commonpath([full, self.root]) != self.root or not os.path.isfile(full):
            return None
        return full

    def do_GET(self):
        self.send(body=True)

    def do_HEAD(self):
        self.send(body=False)

    def send(self, body):
        full = self.resolve()
        if full is None:
            self.send_error(404, "not found")
            return
        ext = os.path.splitext(full)[1].lower()
        ctype = TYPES.get(ext) or mimetypes.guess_type(full)[0] or "application/octet-stream"
        packed = full + ".gz"
        gz = (ext != ".gz" and os.path.isfile(packed)
              and os.path.getmtime(packed) >= os.path.getmtime(full)
              and accepts_gzip(self.headers.get("Accept-Encoding")))
        sent = packed if gz else full
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "not found")
            return
        with f:
            stat = os.fstat(f.fileno())
            modified = email.utils.formatdate(int(stat.st_mtime), usegmt=True)
            # A reload asks whether the file changed; the answer is the file's time.
            if self.headers.get("If-Modified-Since") == modified:
                self.send_response(304)
                self.send_header("Vary", "Accept-Encoding")
                self.end_headers()
                return
            size = stat.st_size
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(size))
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Cache-Control", "no-cache")
            self.send_header("Last-Modified", modified)
            if gz:
                self.send_header("Content-Encoding", "gzip")
            self.end_headers()
            if body:
                try:
                    while chunk := f.read(1 << 16):
                        self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    pass

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))


def main():
    parser = argparse.ArgumentParser(description="Serve a folder, precompressed files as gzip.")
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8000, help="0 picks a free one")
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        parser.error(f"{args.folder} is not a folder")
    Handler.root = os.path.realpath(args.folder)
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    server.quiet = args.quiet
    host, port = server.server_address[:2]
    # The first line says where, for scripts that start it with port 0.
    print(f"serving {args.folder} at http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
