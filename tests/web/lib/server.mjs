// A static file server for the built site on 127.0.0.1, as any web host serves it (the
// site's header policy, content types, revalidation by ETag), with two test hooks: replace or remove one file (a damaged
// or missing asset), and stop and start again on the same port (so an offline reload
// really has no server).
import { createHash } from 'node:crypto';
import { createReadStream, existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';
import { REPO } from './paths.mjs';

// The site's header policy, as production sends it: the types of the table
// (platform/web/deploy/headers.json) and the rules of the site's _headers file, both
// written from it (tools/web/build_site.py).
const POLICY = JSON.parse(readFileSync(join(REPO, 'platform', 'web', 'deploy', 'headers.json'), 'utf8'));
const TYPES = { ...POLICY.types, '.data': 'application/octet-stream' };

export function headerRules(root) {
  const file = join(root, '_headers');
  if (!existsSync(file)) return [[/^\//, { ...POLICY.every, 'Content-Security-Policy': undefined, ...POLICY.entry }]];
  const rules = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line.trim() || line.startsWith('#')) continue;
    if (!/^\s/.test(line)) {
      const pattern = line.trim().split('*').map((p) => p.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*');
      rules.push([new RegExp('^' + pattern + '$'), {}]);
    } else if (rules.length && line.includes(':')) {
      const at = line.indexOf(':');
      rules.at(-1)[1][line.slice(0, at).trim()] = line.slice(at + 1).trim();
    }
  }
  return rules;
}

export function headersFor(rules, path) {
  const headers = {};
  for (const [pattern, values] of rules) if (pattern.test(path)) Object.assign(headers, values);
  for (const k of Object.keys(headers)) if (headers[k] === undefined) delete headers[k];
  return headers;
}

export class SiteServer {
  constructor(root, { extra = {} } = {}) {
    this.root = root;
    this.overrides = new Map(); // url path -> Buffer | null (null: 404)
    this.extra = extra; // url path -> Buffer | string | (req, res) => void, files that are not in the site
    this.captive = null; // { body, except }: a sign-in page answers for every other path
    this.requests = [];
    this.holds = new Map(); // url path -> promise that a held answer waits for
    this.port = 0;
    this.rules = headerRules(root);
  }

  get url() { return `http://127.0.0.1:${this.port}/`; }

  // Serve `body` (a Buffer or string) at `path`, or answer 404 for it when body is null.
  override(path, body) { this.overrides.set(path, body === null ? null : Buffer.from(body)); }
  clearOverrides() { this.overrides.clear(); }

  // Serve a build whose file for the game's asset `name` is `body` (a damaged picture
  // shipped as it is): the file in place of the site's, the list giving its size and
  // SHA-256, and the page's start block giving the list's, so the page takes it as the
  // build's own and the game meets the damage.
  shipInstead(name, body) {
    const bytes = Buffer.from(body);
    const sha = (b) => createHash('sha256').update(b).digest('hex');
    this.shipList((list) => {
      const entry = list.files[name];
      this.override('/' + entry.url, bytes);
      Object.assign(entry, { size: bytes.length, sha256: sha(bytes) });
    });
  }

  // Serve a build whose list is the site's as `edit(list)` changes it (the page's start
  // block giving the new list's size and SHA-256).
  shipList(edit) {
    const sha = (b) => createHash('sha256').update(b).digest('hex');
    const list = JSON.parse(readFileSync(join(this.root, 'assets.json'), 'utf8'));
    edit(list);
    const listBytes = Buffer.from(JSON.stringify(list) + '\n');
    this.override('/assets.json', listBytes);
    const START = /(<script type="application\/json" id="hidden-ten-start">)([\s\S]*?)(<\/script>)/;
    const page = readFileSync(join(this.root, 'index.html'), 'utf8');
    const start = JSON.parse(START.exec(page)[2]);
    Object.assign(start.list, { size: listBytes.length, sha256: sha(listBytes) });
    const newPage = page.replace(START, (m, open, body, close) => `${open}\n${JSON.stringify(start)}\n${close}`);
    for (const path of ['/', '/index.html']) this.override(path, newPage);
  }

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

  // A Wi-Fi sign-in page: `body` (HTML) answers 200 for every path but those in `except`,
  // as a captive portal does; null ends it.
  signIn(body, except = []) { this.captive = body === null ? null : { body, except: new Set(except) }; }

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
    const policy = headersFor(this.rules, path);
    const send = (status, body, type) => {
      res.writeHead(status, { ...policy, 'Content-Type': type, 'Cache-Control': 'no-cache' });
      res.end(body);
    };
    const file = normalize(join(this.root, path.endsWith('/') ? path + 'index.html' : path));
    const type = TYPES[extname(file)] || 'application/octet-stream';
    if (this.captive && !this.captive.except.has(path)) return send(200, this.captive.body, 'text/html; charset=utf-8');
    if (this.overrides.has(path)) {
      const body = this.overrides.get(path);
      return body === null ? send(404, 'not found', 'text/plain') : send(200, body, type);
    }
    if (path in this.extra) {
      const extra = this.extra[path];
      return typeof extra === 'function' ? extra(req, res) : send(200, extra, type);
    }
    if (!file.startsWith(normalize(this.root) + sep)) return send(403, 'forbidden', 'text/plain');
    const st = statSync(file, { throwIfNoEntry: false });
    // the compressed copies are never sent as they are
    if (!st?.isFile() || /\.(br|gz)$/.test(file)) return send(404, 'not found', 'text/plain');
    // Revalidation as static hosts do it: an unchanged file answers 304 without its body.
    const etag = `"${st.size}-${Math.round(st.mtimeMs)}"`;
    const headers = { 'Cache-Control': 'no-cache', ...policy, 'Content-Type': type, ETag: etag };
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers);
      return res.end();
    }
    res.writeHead(200, { ...headers, 'Content-Length': st.size });
    createReadStream(file).pipe(res);
  }
}
