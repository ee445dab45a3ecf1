// A static file server for the built site on 127.0.0.1, as any web host serves it (content
// types, revalidation by ETag), with two test hooks: replace or remove one file (a damaged
// or missing asset), and stop and start again on the same port (so an offline reload
// really has no server).
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.txt': 'text/plain; charset=utf-8', '.css': 'text/css',
  '.mp3': 'audio/mpeg', '.wav': 'audio/wav', '.ttf': 'font/ttf', '.plist': 'application/xml',
  '.data': 'application/octet-stream',
};

export class SiteServer {
  constructor(root, { extra = {} } = {}) {
    this.root = root;
    this.overrides = new Map(); // url path -> Buffer | null (null: 404)
    this.extra = extra; // url path -> Buffer | string, files that are not in the site
    this.requests = [];
    this.holds = new Map(); // url path -> promise that a held answer waits for
    this.port = 0;
  }

  get url() { return `http://127.0.0.1:${this.port}/`; }

  // Serve `body` (a Buffer or string) at `path`, or answer 404 for it when body is null.
  override(path, body) { this.overrides.set(path, body === null ? null : Buffer.from(body)); }
  clearOverrides() { this.overrides.clear(); }

  // Answer requests for `path` only once the returned function is called: a file
  // still on its way over a slow network.
  hold(path) {
    let release;
    this.holds.set(path, new Promise((resolve) => { release = resolve; }));
    return () => {
      this.holds.delete(path);
      release();
    };
  }

  async start() {
    this.server = createServer((req, res) => this.serve(req, res));
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(this.port, '127.0.0.1', resolve);
    });
    this.port = this.server.address().port;
    return this;
  }

  async stop() {
    if (!this.server) return;
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
    this.server = null;
  }

  serve(req, res) {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const held = this.holds.get(path);
    if (held) return void held.then(() => this.serve(req, res));
    this.requests.push(path);
    const send = (status, body, type) => {
      res.writeHead(status, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
      res.end(body);
    };
    const file = normalize(join(this.root, path.endsWith('/') ? path + 'index.html' : path));
    const type = TYPES[extname(file)] || 'application/octet-stream';
    if (this.overrides.has(path)) {
      const body = this.overrides.get(path);
      return body === null ? send(404, 'not found', 'text/plain') : send(200, body, type);
    }
    if (path in this.extra) return send(200, this.extra[path], type);
    if (!file.startsWith(normalize(this.root) + sep)) return send(403, 'forbidden', 'text/plain');
    const st = statSync(file, { throwIfNoEntry: false });
    if (!st?.isFile()) return send(404, 'not found', 'text/plain');
    // Revalidation as static hosts do it: an unchanged file answers 304 without its body.
    const etag = `"${st.size}-${Math.round(st.mtimeMs)}"`;
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache', ETag: etag };
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers);
      return res.end();
    }
    res.writeHead(200, { ...headers, 'Content-Length': st.size });
    createReadStream(file).pipe(res);
  }
}
