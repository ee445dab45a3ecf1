// A second engine: WebKit (WebKitGTK's MiniBrowser through WebKitWebDriver, on a virtual
// display), driven by plain W3C WebDriver calls. The title comes up, and a touch on the
// play button reaches the level select scene; the site's copy of the title music decodes
// to as many frames as the original.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createServer } from 'node:net';
import { after, before, test } from 'node:test';
import { SiteServer } from './lib/server.mjs';
import { REPO, SITE, served } from './lib/paths.mjs';

const BROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

async function freePort() {
  const s = createServer().listen(0, '127.0.0.1');
  await new Promise((r) => s.once('listening', r));
  const { port } = s.address();
  await new Promise((r) => s.close(r));
  return port;
}

let driver, base, session, site;

async function call(method, path, body) {
  const res = await fetch(base + path, {
    method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
  });
  const json = await res.json();
  if (!res.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(json.value)}`);
  return json.value;
}
const run = (script, ...args) => call('POST', `/session/${session}/execute/sync`, { script, args });

async function until(what, fn, timeout = 60_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`WebKit: timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Skipped where WebKit is not installed, except in CI (HIDDEN_TEN_BROWSER_TESTS set),
// where its absence is a failure.
const missing = !existsSync('/usr/bin/WebKitWebDriver') || !existsSync(BROWSER);
if (missing && process.env.HIDDEN_TEN_BROWSER_TESTS) {
  throw new Error('WebKitWebDriver or MiniBrowser is missing (tools/setup --browser installs webkit2gtk-driver)');
}
const skip = missing ? 'WebKitWebDriver or MiniBrowser missing' : false;

before(async () => {
  if (skip) return;
  // the original title music beside the site (the site has its smaller copy)
  const original = readFileSync(join(REPO, 'assets', 'news_intro.mp3'));
  site = await new SiteServer(SITE, { extra: { '/original/news_intro.mp3': original } }).start();
  const port = await freePort();
  // xvfb-run gives the driver (and the browser it starts) a display of their own.
  driver = spawn('xvfb-run', ['-a', '-s', '-screen 0 1280x800x24', 'WebKitWebDriver', `--port=${port}`],
    { stdio: 'ignore', detached: true });
  base = `http://127.0.0.1:${port}`;
  await until('WebKitWebDriver to start', () => fetch(`${base}/status`).then((r) => r.ok, () => false), 30_000);
  const s = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BROWSER, args: ['--automation'] } } },
  });
  session = s.sessionId;
});

after(async () => {
  if (session) await call('DELETE', `/session/${session}`).catch(() => {});
  if (driver) process.kill(-driver.pid, 'SIGTERM');
  await site?.stop();
});

test('WebKit: the title comes up and a touch on play reaches the level select', { skip }, async () => {
  await call('POST', `/session/${session}/window/rect`, { width: 1024, height: 768 });
  await call('POST', `/session/${session}/url`, { url: site.url });
  // the title at rest: its play button on the screen and still for a third of a second
  let since = { t: -1, box: '' };
  const title = await until('the title scene at rest', async () => {
    const s = await run('return window.hiddenTen && window.hiddenTen.state && window.hiddenTen.state();');
    if (!s) return null;
    const state = JSON.parse(s);
    const b = state.scene === 'HelloWorld' && state.nodes.find((n) => n.name === 'playButton')?.box;
    if (!b || b[1] < 0) return null;
    if (JSON.stringify(b) !== since.box) since = { t: state.t, box: JSON.stringify(b) };
    return state.t - since.t >= 0.33 ? state : null;
  });
  const play = title.nodes.find((n) => n.name === 'playButton').box;
  // design units to CSS pixels under the fixed-height policy (canvas height / 768)
  const [x, y] = await run('const r = document.querySelector("canvas").getBoundingClientRect(), k = r.height / 768;' +
    'return [r.left + arguments[0] * k, r.top + r.height - arguments[1] * k];', play[0] + play[2] / 2, play[1] + play[3] / 2);
  await call('POST', `/session/${session}/actions`, {
    actions: [{
      type: 'pointer', id: 'finger', parameters: { pointerType: 'touch' },
      actions: [
        { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
        { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 50 }, { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  const select = await until('the level select scene', () => run(
    'const s = JSON.parse(window.hiddenTen.state()); return s.scene === "Level_Screen" ? s.scene : null;'));
  assert.equal(select, 'Level_Screen');
});

test('WebKit: the title music of the site decodes to as many frames as the original', { skip }, async () => {
  await call('POST', `/session/${session}/url`, { url: site.url + 'manifest.webmanifest' });
  const decoded = await call('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const decode = (url) => fetch(url).then((r) => r.arrayBuffer())
        .then((data) => new OfflineAudioContext(1, 1, 44100).decodeAudioData(data))
        .then((b) => [b.length, b.numberOfChannels]);
      Promise.all([decode(${JSON.stringify('assets/' + encodeURIComponent(served('news_intro.mp3')))}), decode('original/news_intro.mp3')])
        .then(done, (e) => done(String(e)));`,
    args: [],
  });
  assert.ok(Array.isArray(decoded), `decoded: ${decoded}`);
  assert.deepEqual(decoded[0], decoded[1], 'the copy against the original: frames and channels');
});
