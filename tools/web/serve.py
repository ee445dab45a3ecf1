#!/usr/bin/env python3
"""Serves a built site folder as production does (docs/web.md, "Deploying"): the
site's header policy (its _headers file, written by tools/web/build_site.py from
platform/web/deploy/headers.json, the table nginx's configuration is written from too),
the types of that table, and a file's compressed copy beside it (NAME.br, NAME.gz) sent
in its place with its Content-Encoding when the browser accepts that encoding, so the
program compiles while it streams in; the copies themselves are never sent as they are.
Entry files are revalidated (ETag, answered 304 when unchanged); a file sent as it is
takes byte ranges, so a download cut short goes on from where it stopped.

It is open to the local network with --bind 0.0.0.0, so it holds out against idle
connections: each times out after IDLE_SECONDS without a request, and beyond
MAX_CONNECTIONS the longest idle one is closed for the newcomer. Nothing outside the
site folder is served, through a symbolic link neither.

    tools/web/serve.py --directory build-web/site [--bind ADDR] PORT
"""
import argparse
import email.utils
import fnmatch
import http.server
import json
import os
import posixpath
import re
import socket
import threading
import urllib.parse

POLICY = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'platform', 'web', 'deploy', 'headers.json')
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))
IDLE_SECONDS = 20
MAX_CONNECTIONS = 200
# Range numbers longer than this are no byte position (and would take int() past its limit).
MAX_DIGITS = 18


def load_policy(site):
    """(types by extension, [(pattern, headers)]) for the site: its _headers file's rules
    when it has one, else the table's headers for every address."""
    with open(POLICY) as f:
        policy = json.load(f)
    rules = []
    path = os.path.join(site, '_headers')
    if os.path.isfile(path):
        for line in open(path, encoding='utf-8'):
            if not line.strip() or line.startswith('#'):
                continue
            if not line[0].isspace():
                rules.append((line.strip(), {}))
            elif rules and ':' in line:
                name, value = line.split(':', 1)
                rules[-1][1][name.strip()] = value.strip()
    else:
        every = {k: v for k, v in policy['every'].items() if k != 'Content-Security-Policy'}
        rules = [('/*', every), ('/*', policy['entry'])]
    return policy['types'], rules


def headers_for(rules, path):
    headers = {}
    for pattern, values in rules:
        if fnmatch.fnmatchcase(path, pattern):
            headers.update(values)
    return headers


def accepted(header):
    """The encodings of an Accept-Encoding header that it accepts (q above 0)."""
    names = set()
    for part in header.split(','):
        name, *params = [p.strip() for p in part.split(';')]
        q = 1.0
        for p in params:
            if p.lower().startswith('q='):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            names.add(name.lower())
    return names


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'  # keep-alive: the page asks for many files
    timeout = IDLE_SECONDS

    def parse_request(self):
        self.server.busy(self.connection)
        return super().parse_request()

    def handle_one_request(self):
        super().handle_one_request()
        self.server.idle(self.connection)

    def end_headers(self):
        headers = headers_for(self.server.rules, urllib.parse.urlsplit(self.path).path)
        if self.code >= 400:
            headers['Cache-Control'] = 'no-cache'  # a missing file is never kept
        for name, value in headers.items():
            if name not in self.sent:
                self.send_header(name, value)
        super().end_headers()

    def send_header(self, keyword, value):
        self.sent.add(keyword)
        super().send_header(keyword, value)

    def send_response(self, code, message=None):
        self.sent = set()
        self.code = code
        super().send_response(code, message)

    def inside(self, path):
        root = os.path.realpath(self.directory)
        real = os.path.realpath(path)
        return real == root or real.startswith(root + os.sep)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.inside(path):
            if not urllib.parse.urlsplit(self.path).path.endswith('/'):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path) or not self.inside(path) or path.endswith(('.br', '.gz')):
            self.send_error(404, 'File not found')
            return None
        encoding = None
        sent = path
        names = accepted(self.headers.get('Accept-Encoding', ''))
        for name, suffix in ENCODINGS:
            if name in names and os.path.isfile(path + suffix) and self.inside(path + suffix):
                encoding, sent = name, path + suffix
                break
        stat = os.stat(sent)
        etag = '"%x-%x%s"' % (stat.st_size, int(stat.st_mtime_ns // 1000), '-' + encoding if encoding else '')
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            return None
        start, end = self.wanted_range(stat.st_size, etag) if not encoding else (None, None)
        f = open(sent, 'rb')
        if start is not None:
            f.seek(start)
            self.remaining = end - start + 1
            self.send_response(206)
            self.send_header('Content-Range', 'bytes %d-%d/%d' % (start, end, stat.st_size))
        else:
            self.remaining = None
            self.send_response(200)
        self.send_header('Content-Type', self.server.types.get(posixpath.splitext(path)[1].lower(), 'application/octet-stream'))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(stat.st_size if start is None else end - start + 1))
        if not encoding:
            self.send_header('Accept-Ranges', 'bytes')
        self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header('ETag', etag)
        self.end_headers()
        return f

    def wanted_range(self, size, etag):
        """The one byte range asked for, (start, end) inclusive, or (None, None) for the
        whole file: no Range, several ranges, one past the end, a number too long to be a
        position, or an If-Range naming another version of the file."""
        match = re.fullmatch(r'bytes=(\d{1,%d})-(\d{0,%d})' % (MAX_DIGITS, MAX_DIGITS), self.headers.get('Range', '').strip())
        if_range = self.headers.get('If-Range')
        if not match or (if_range and if_range != etag):
            return None, None
        start = int(match.group(1))
        end = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
        if start > end:
            return None, None
        return start, end

    def copyfile(self, source, outputfile):
        if self.remaining is None:
            return super().copyfile(source, outputfile)
        while self.remaining > 0:
            chunk = source.read(min(64 * 1024, self.remaining))
            if not chunk:
                break
            outputfile.write(chunk)
            self.remaining -= len(chunk)


class Server(http.server.ThreadingHTTPServer):
    """Threads per connection, at most MAX_CONNECTIONS: a newcomer past that closes the
    connection idle the longest (one that has sent no request, or waits between two)."""
    request_queue_size = 256

    def __init__(self, address, handler, site):
        self.types, self.rules = load_policy(site)
        self.lock = threading.Lock()
        self.open = set()
        self.waiting = {}  # idle connections, oldest first
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        with self.lock:
            self.open.add(request)
            self.waiting[request] = True
            while len(self.open) > MAX_CONNECTIONS and len(self.waiting) > 1:
                oldest = next(iter(self.waiting))
                del self.waiting[oldest]
                self.open.discard(oldest)
                try:
                    oldest.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        super().process_request(request, client_address)

    def busy(self, connection):
        with self.lock:
            self.waiting.pop(connection, None)

    def idle(self, connection):
        with self.lock:
            if connection in self.open:
                self.waiting[connection] = True

    def shutdown_request(self, request):
        with self.lock:
            self.open.discard(request)
            self.waiting.pop(request, None)
        super().shutdown_request(request)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--directory', required=True)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('port', type=int)
    args = parser.parse_args()
    handler = lambda *a, **k: Handler(*a, directory=args.directory, **k)  # noqa: E731
    with Server((args.bind, args.port), handler, args.directory) as server:
        print('serve.py: serving %s on http://%s:%d/' % (args.directory, args.bind, server.server_address[1]), flush=True)
        server.serve_forever()


if __name__ == '__main__':
    main()
