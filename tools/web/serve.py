#!/usr/bin/env python3
"""Serves a built site folder as a static host should (docs/web.md, "What a static host needs"):
a file's compressed copy beside it (NAME.br, NAME.gz) is sent in its place with its
Content-Encoding when the browser accepts that encoding, so the program compiles while
it streams in; every file has its right type (application/wasm among them) and is
revalidated on each visit (Cache-Control: no-cache, answered 304 when unchanged). A file
sent as it is takes byte ranges, so a download cut short (the page stops other files
for a tapped level's) goes on from where it stopped instead of starting over.

    tools/web/serve.py --directory build-web/site [--bind ADDR] PORT
"""
import argparse
import email.utils
import http.server
import os
import posixpath
import re
import urllib.parse

TYPES = {
    '.wasm': 'application/wasm',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.html': 'text/html; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.webp': 'image/webp',
    '.avif': 'image/avif',
    '.mp3': 'audio/mpeg',
    '.wav': 'audio/wav',
    '.ttf': 'font/ttf',
    '.plist': 'application/xml',
    '.txt': 'text/plain; charset=utf-8',
    '.css': 'text/css',
    '.svg': 'image/svg+xml',
}
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'  # keep-alive: the page asks for many files
    def accepted(self):
        header = self.headers.get('Accept-Encoding', '')
        names = {part.split(';')[0].strip() for part in header.split(',')}
        return [(name, suffix) for name, suffix in ENCODINGS if name in names]

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith('/'):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'File not found')
            return None
        encoding = None
        sent = path
        for name, suffix in self.accepted():
            if os.path.isfile(path + suffix):
                encoding, sent = name, path + suffix
                break
        stat = os.stat(sent)
        etag = '"%x-%x%s"' % (stat.st_size, int(stat.st_mtime_ns // 1000), '-' + encoding if encoding else '')
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Cache-Control', 'no-cache')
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
        self.send_header('Content-Type', TYPES.get(posixpath.splitext(path)[1].lower(), 'application/octet-stream'))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(stat.st_size if start is None else end - start + 1))
        if not encoding:
            self.send_header('Accept-Ranges', 'bytes')
        self.send_header('Last-Modified', email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header('ETag', etag)
        self.send_header('Cache-Control', 'no-cache')
        self.end_headers()
        return f

    def wanted_range(self, size, etag):
        """The one byte range asked for, (start, end) inclusive, or (None, None) for the
        whole file: no Range, several ranges, one past the end, or an If-Range naming
        another version of the file."""
        match = re.fullmatch(r'bytes=(\d+)-(\d*)', self.headers.get('Range', '').strip())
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--directory', required=True)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('port', type=int)
    args = parser.parse_args()
    handler = lambda *a, **k: Handler(*a, directory=args.directory, **k)  # noqa: E731
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        server.serve_forever()


if __name__ == '__main__':
    main()
