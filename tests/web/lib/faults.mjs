// A site server that misbehaves on command, per path, the way phone networks and
// captive portals do: the built site served as SiteServer serves it, but for a path
// with a fault set, the answer is cut, stalled, padded, wrong or foreign.
//   const site = await new FaultServer(SITE).start();
//   site.fault('/page.js', { drop: 0 }, { times: 1 });   // the first answer dropped
//   site.fault('/assets/L1_bg.webp', { stall: 100 });     // every answer stalls after 100 bytes
//   site.heal();                                           // the network behaves again
// Faults, each an object with one of:
//   drop: F       headers with the whole length, the first F (0..1) of the body, then the
//                 connection closed (0: closed before any answer)
//   stall: N      headers and the first N bytes, then nothing until healed or stopped
//   short: F      a complete answer of the first F of the body (its Content-Length says so)
//   oversend: N   the body, then N bytes more of noise (Infinity: without end), no length
//   status: S     an empty answer with HTTP status S (500, say)
//   signIn: true  a Wi-Fi sign-in page (HTML, 200); with maxAge: S, cacheable for S seconds
// A path is a string or a RegExp; '*' matches every path. `times` limits a fault to that
// many answers; `every: N` applies it to every Nth request only (counted over the paths
// it matches).
import { readFileSync } from 'node:fs';
import { join, normalize, sep } from 'node:path';
import { SiteServer } from './server.mjs';

export const SIGN_IN_PAGE = '<!doctype html><html><head><title>Guest Wi-Fi</title></head>' +
  '<body><form>Sign in to use the Wi-Fi <button>Sign in</button></form></body></html>';

export class FaultServer extends SiteServer {
  constructor(root, options) {
    super(root, options);
    this.faults = []; // { path, fault, times, every, seen }
    this.given = 0; // faulty answers begun
    this.served = []; // { path, fault, sent, closedEarly }: each faulty answer, once it ended
    this.stalled = new Set(); // responses held open by a stall
  }

  fault(path, fault, { times = Infinity, every = 1 } = {}) {
    this.faults.push({ path, fault, times, every, seen: 0 });
    return this;
  }

  // No more faults; stalled answers are closed.
  heal() {
    this.faults = [];
    for (const res of this.stalled) res.destroy();
    this.stalled.clear();
  }

  async stop() {
    this.heal();
    await super.stop();
  }

  // The faulty answers given for `path` so far.
  answers(path) { return this.served.filter((a) => a.path === path); }

  serve(req, res) {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const matches = (p) => p === '*' || (p instanceof RegExp ? p.test(path) : p === path);
    const rule = this.faults.find((f) => f.times > 0 && matches(f.path) && ++f.seen % f.every === 0);
    if (!rule) return super.serve(req, res);
    --rule.times;
    ++this.given;
    this.requests.push(path);
    const { fault } = rule;
    const record = { path, fault, sent: 0, closedEarly: false };
    res.on('close', () => {
      record.closedEarly = !res.writableFinished;
      this.stalled.delete(res);
      this.served.push(record);
    });
    const type = path.endsWith('.wasm') ? 'application/wasm' : path.endsWith('.js') ? 'text/javascript'
      : 'application/octet-stream';
    if (fault.status) {
      res.writeHead(fault.status, { 'Content-Type': 'text/plain', 'Cache-Control': 'no-cache' });
      return res.end();
    }
    if (fault.signIn) {
      const cache = fault.maxAge ? `max-age=${fault.maxAge}` : 'no-cache';
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': cache });
      return res.end(SIGN_IN_PAGE);
    }
    const file = normalize(join(this.root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(normalize(this.root) + sep)) return res.destroy();
    const body = readFileSync(file);
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-cache' };
    const write = (bytes) => {
      record.sent += bytes.length;
      return res.write(bytes);
    };
    if ('drop' in fault) {
      if (fault.drop === 0) return req.socket.destroy();
      res.writeHead(200, { ...headers, 'Content-Length': body.length });
      record.sent = Math.floor(body.length * fault.drop);
      return void res.write(body.subarray(0, record.sent), () => req.socket.destroy());
    }
    if ('stall' in fault) {
      this.stalled.add(res);
      res.writeHead(200, { ...headers, 'Content-Length': body.length });
      return void write(body.subarray(0, fault.stall));
    }
    if ('short' in fault) {
      const part = body.subarray(0, Math.floor(body.length * fault.short));
      res.writeHead(200, { ...headers, 'Content-Length': part.length });
      write(part);
      return res.end();
    }
    if ('oversend' in fault) {
      // no length: the body, then noise for as long as it is read (written only as fast
      // as the reader takes it, so what was sent is what the reader asked for)
      res.writeHead(200, headers);
      let left = fault.oversend;
      const noise = Buffer.alloc(64 << 10, 0x5a);
      const more = () => {
        while (left > 0 && !res.destroyed) {
          const n = Math.min(noise.length, left);
          left -= n;
          if (!write(noise.subarray(0, n))) return void res.once('drain', more);
        }
        if (!res.destroyed) res.end();
      };
      if (write(body)) more();
      else res.once('drain', more);
      return undefined;
    }
    throw new Error(`FaultServer: unknown fault ${JSON.stringify(fault)}`);
  }
}
