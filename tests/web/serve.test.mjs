// ./play --web's server (tools/web/serve.py), as someone on the local network might use
// it: the header policy on every answer, encodings only as accepted, answers to odd
// ranges, nothing outside the site through a link, and a request answered while a
// thousand idle connections are open.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { REPO, SITE } from './lib/paths.mjs';

let dir;
let server;
let port;
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'hidden-ten-serve-'));
  cpSync(join(SITE, 'index.html'), join(dir, 'index.html'));
  cpSync(join(SITE, 'index.html.br'), join(dir, 'index.html.br'));
  cpSync(join(SITE, 'index.html.gz'), join(dir, 'index.html.gz'));
  cpSync(join(SITE, '_headers'), join(dir, '_headers'));
  writeFileSync(join(dir, '..', 'hidden-ten-serve-secret.txt'), 'outside the site');
  symlinkSync(join(dir, '..', 'hidden-ten-serve-secret.txt'), join(dir, 'link.txt'));
  // with the common limit of open files, which idle connections once used up
  server = spawn('bash', ['-c', 'ulimit -n 1024 && exec python3 "$0" --directory "$1" 0', join(REPO, 'tools', 'web', 'serve.py'), dir],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  port = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /:(\d+)\//.exec(out);
      if (m) resolve(Number(m[1]));
    });
    server.once('exit', (code) => reject(new Error(`serve.py ended (${code})`)));
  });
});
after(() => {
  server?.kill();
  rmSync(join(dir, '..', 'hidden-ten-serve-secret.txt'), { force: true });
  rmSync(dir, { recursive: true, force: true });
});

function get(path, headers = {}, { timeout = 15_000 } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path, headers, agent: false, timeout }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('timeout', () => req.destroy(new Error(`no answer to ${path} within ${timeout / 1000} s`)));
    req.on('error', reject);
    req.end();
  });
}

test('answers as the policy says: encodings only where accepted, odd ranges answered, nothing raw or outside', async () => {
  const cases = [
    // [what, path, request headers, status, content-encoding]
    ['br accepted', '/index.html', { 'Accept-Encoding': 'gzip, br' }, 200, 'br'],
    ['br refused by q=0', '/index.html', { 'Accept-Encoding': 'br;q=0, gzip' }, 200, 'gzip'],
    ['nothing accepted', '/index.html', { 'Accept-Encoding': 'br;q=0,gzip;q=0' }, 200, undefined],
    ['a range number of 5,000 digits', '/index.html', { Range: `bytes=${'9'.repeat(5000)}-` }, 200, undefined],
    ['a range past the end', '/index.html', { Range: 'bytes=99999999-' }, 200, undefined],
    ['a compressed copy asked for itself', '/index.html.br', {}, 404, undefined],
    ['a link out of the site', '/link.txt', {}, 404, undefined],
    ['the policy file', '/_headers', {}, 200, undefined],
  ];
  for (const [what, path, headers, status, encoding] of cases) {
    const r = await get(path, headers);
    assert.equal(r.status, status, what);
    assert.equal(r.headers['content-encoding'], encoding, what);
    assert.equal(r.headers['x-content-type-options'], 'nosniff', what);
    assert.doesNotMatch(r.body.toString('latin1'), /outside the site/, what);
  }
  // the page's own policies on the page
  const page = await get('/', {});
  assert.equal(page.headers['cache-control'], 'no-cache');
  assert.equal(page.headers['x-frame-options'], 'DENY');
  assert.equal(page.headers['referrer-policy'], 'no-referrer');
  assert.match(page.headers['content-security-policy'], /frame-ancestors 'none'/);
  assert.equal(page.body.toString(), readFileSync(join(dir, 'index.html'), 'utf8'));
});

test('a request is answered while 1,100 idle connections are open', async () => {
  const idle = [];
  try {
    // one after another, as a server that keeps each one runs out of files; one that
    // can't be made in 5 s ends the opening (the server no longer accepts)
    for (let i = 0; i < 1100; ++i) {
      const s = connect(port, '127.0.0.1');
      idle.push(s);
      const made = await new Promise((resolve) => {
        s.once('connect', () => resolve(true));
        s.once('error', () => resolve(false));
        s.setTimeout(5_000, () => resolve(false));
      });
      s.setTimeout(0);
      if (!made) break;
    }
    const r = await get('/index.html', {}, { timeout: 15_000 });
    assert.equal(r.status, 200);
  } finally {
    for (const s of idle) s.destroy();
  }
});
