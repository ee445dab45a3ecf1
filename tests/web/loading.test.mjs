// Loading on a real network: files in the order of need, a Wi-Fi sign-in page that
// answers for every file (it must never brick the game), a network that drops while a
// level's pictures come in, the cover until the first frame is drawn, and the frame
// inside a phone's safe area. (Each way a download can fail: network.test.mjs.)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DEVICES, launch, openPage } from './lib/browser.mjs';
import { gameUrl, settled, tapNode, waitForScene } from './lib/game.mjs';
import { REPO, SITE, gameName, pngFiles, served } from './lib/paths.mjs';
import { SiteServer } from './lib/server.mjs';

const SIGN_IN = '<!doctype html><html><head><title>Guest Wi-Fi</title></head><body>Sign in to use the Wi-Fi</body></html>';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The phone in landscape at its CSS size: what these tests check does not depend on
// device pixels, and software drawing at scale 3 would only slow them.
async function phone() {
  const page = await openPage(browser, 'phone');
  await page.setViewport({ ...DEVICES.phone, deviceScaleFactor: 1 });
  return page;
}

const shown = (page) => page.evaluate(() => {
  const m = document.getElementById('message');
  return m && getComputedStyle(m).display !== 'none' ? m.textContent : '';
});

// Once the service worker has been asked for, waits for its install to end: true when
// a worker is active.
async function workerInstalled(page, site) {
  for (const deadline = Date.now() + 30_000; !site.requests.includes('/service-worker.js');) {
    assert.ok(Date.now() < deadline, 'the service worker is registered');
    await new Promise((r) => setTimeout(r, 50));
  }
  await page.waitForFunction(() => navigator.serviceWorker.getRegistration()
    .then((r) => !r || (!r.installing && !r.waiting)), { timeout: 60_000, polling: 100 });
  return page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => !!r?.active));
}

test('the asked-for level comes first and alone, and the title music after the pictures on show', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await phone();
  try {
    // slow enough that the order shows on the wire
    await page.cdp.send('Network.enable');
    await page.cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 20, downloadThroughput: 4e6 / 8, uploadThroughput: 1e6 / 8 });
    await page.goto(gameUrl(site, { level: 7 }));
    await settled(page, 'LevelScreen_7', 'thumbSprites[4]');
    const assets = site.requests.filter((p) => p.startsWith('/assets/')).map((p) => gameName(p.slice(8)));
    const list = await page.evaluate(async () => (await fetch('assets.json')).json());
    const group = (name) => list.groups.find((g) => g.name === name).files;
    const at = (f) => assets.indexOf(f);
    const lastTitlePicture = Math.max(...group('title').filter((f) => f.endsWith('.png')).map(at));
    assert.ok(at('news_intro.mp3') > lastTitlePicture, 'the music after the title pictures');
    const levelFiles = assets.filter((f) => /^L\d+_/.test(f));
    const seven = levelFiles.filter((f) => f.startsWith('L7_'));
    assert.deepEqual(levelFiles.slice(0, seven.length), seven, 'level 7\'s files before any other level\'s');
    const rest = levelFiles.slice(seven.length).map((f) => Number(/^L(\d+)_/.exec(f)[1]));
    assert.deepEqual(rest, rest.slice().sort((a, b) => a - b), 'the other levels in the order a player reaches them');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('a sign-in page answering for every file never bricks the game: it plays after at most one reload', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await phone();
  try {
    // The first visit: the sign-in page for every address, the page's own too.
    site.signIn(SIGN_IN);
    await page.goto(gameUrl(site));
    assert.match(await page.content(), /Sign in to use the Wi-Fi/);

    // Signed in, the page and its scripts come, then the portal answers again for the
    // rest: the page says what happened and what to do, and keeps trying.
    site.signIn(SIGN_IN, ['/', ...['page.js', 'host.js', 'offline.js', 'hidden-ten.js'].map((f) => '/' + list.code[f])]);
    await page.reload();
    await page.waitForFunction(() => /sign in/i.test(document.getElementById('message').textContent), { timeout: 30_000 });
    assert.notEqual(await page.evaluate(() => window.hiddenTen?.status), 'running');

    // The real site, and the portal back while the offline cache fills: the service
    // worker stores none of it. (Its script is held until the portal is back.)
    let portalBack;
    const held = new Promise((resolve) => { portalBack = resolve; });
    site.extra['/service-worker.js'] = (req, res) => held.then(() => {
      res.writeHead(200, { 'Content-Type': 'text/javascript', 'Cache-Control': 'no-cache' });
      res.end(readFileSync(join(SITE, 'service-worker.js')));
    });
    site.signIn(null);
    await page.reload();
    await waitForScene(page, 'HelloWorld');
    await page.waitForFunction(() => window.hiddenTen.loadedGroups().includes('levels'), { timeout: 60_000 });
    site.signIn(SIGN_IN, ['/', '/service-worker.js']);
    portalBack();
    assert.equal(await workerInstalled(page, site), false, 'an install that met the sign-in page fails');
    const stored = await page.evaluate(async () => {
      const out = [];
      for (const name of await caches.keys()) {
        const cache = await caches.open(name);
        for (const r of await cache.keys()) out.push([r.url, (await (await cache.match(r)).text()).slice(0, 40)]);
      }
      return out;
    });
    assert.deepEqual(stored.filter(([, text]) => /Sign in/.test(text)), [], 'no sign-in page in the cache');

    // Signed in for good: one reload plays, and the cache it fills then plays offline.
    site.signIn(null);
    delete site.extra['/service-worker.js'];
    await page.reload();
    await waitForScene(page, 'HelloWorld');
    await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated', { timeout: 120_000 });
    await site.stop();
    await page.reload();
    await settled(page, 'HelloWorld', 'playButton');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('a network drop while a tapped level loads: the card shows the wait, the files come when the network returns', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await phone();
  let down = true;
  try {
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (down && /\/assets\/L3_/.test(r.url())) r.abort('internetdisconnected');
      else r.continue();
    });
    await page.goto(gameUrl(site));
    let s = await settled(page, 'HelloWorld', 'playButton');
    await tapNode(page, s, 'playButton');
    s = await settled(page, 'Level_Screen', 'levelButtons[2]');
    const tap = await tapNode(page, s, 'levelButtons[2]');
    // Every L3 file fails, and is tried again after a delay.
    const failedTwice = () => page.messages.filter((m) => /\[assets\] L3_bg\.png: .*trying again/.test(m)).length >= 2;
    for (const deadline = Date.now() + 30_000; !failedTwice();) {
      assert.ok(Date.now() < deadline, 'L3_bg.png is tried again after it fails:\n' + page.messages.join('\n'));
      await new Promise((r) => setTimeout(r, 100));
    }
    // No level is built without its pictures; the card tapped shows its loading.
    const { scene } = JSON.parse(await page.evaluate(() => window.hiddenTen.state()));
    assert.equal(scene, 'Level_Screen');
    const ring = await page.evaluate(() => {
      const w = document.getElementById('waiting');
      const r = w.getBoundingClientRect();
      return { display: getComputedStyle(w).display, x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    assert.equal(ring.display, 'flex');
    assert.ok(Math.abs(ring.x - tap.x) < 2 && Math.abs(ring.y - tap.y) < 2, 'the ring is on the card tapped');
    assert.match(await shown(page), /connection/);

    // The network returns (the page's online event): the level opens, whole.
    await page.cdp.send('Network.enable');
    await page.cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    down = false;
    await page.cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    s = await settled(page, 'LevelScreen_3', 'thumbSprites[4]');
    assert.equal(page.messages.filter((m) => /can't|cannot/.test(m) && /L3_/.test(m)).length, 0, page.messages.join('\n'));
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('waiting')).display), 'none');
    assert.equal(await shown(page), '', 'the connection message is gone');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('the loading cover stays until the title is drawn with its pictures: no black frame between them', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await phone();
  try {
    // what the decoding is doing the moment the cover goes
    await page.evaluateOnNewDocument(() => {
      addEventListener('DOMContentLoaded', () => {
        const cover = document.getElementById('loading');
        new MutationObserver(() => {
          if (window.coverGone || getComputedStyle(cover).display !== 'none') return;
          const p = window.hiddenTenPictures;
          window.coverGone = { pending: p.pending, decoded: p.decoded, status: window.hiddenTen.status };
        }).observe(cover, { attributes: true });
      });
    });
    await page.goto(gameUrl(site));
    await settled(page, 'HelloWorld', 'playButton');
    const gone = await page.evaluate(() => window.coverGone);
    assert.equal(gone.pending, 0, 'no title picture still on its way');
    assert.ok(gone.decoded > 0, 'the title\'s pictures are in');
    assert.equal(gone.status, 'running');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('on a phone with a notch the frame stays inside the safe area, the border colour outside', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await phone();
  try {
    await page.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: 44, right: 34, top: 0, bottom: 21 } });
    await page.goto(gameUrl(site));
    await settled(page, 'HelloWorld', 'playButton');
    const box = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    });
    assert.deepEqual(box, [44, 0, 844 - 44 - 34, 390 - 21]);
    const png = await page.screenshot({ clip: { x: 0, y: 0, width: 44, height: 390 }, type: 'png', encoding: 'base64' });
    const colours = await page.evaluate(async (data) => {
      const b = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
      const c = new OffscreenCanvas(b.width, b.height).getContext('2d');
      c.drawImage(b, 0, 0);
      const px = c.getImageData(0, 0, b.width, b.height).data;
      let max = 0;
      for (let i = 0; i < px.length; i += 4) max = Math.max(max, px[i], px[i + 1], px[i + 2]);
      return max;
    }, png);
    assert.equal(colours, 0, 'the notch side is the border colour (black)');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
// Not skipped on a site without WebP: the default build has them, and a picture step
// that silently gave none would otherwise pass unnoticed.
test('the start\'s files are fetched once each; the favicon comes with the first frame', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await phone();
  try {
    await page.goto(gameUrl(site));
    await page.waitForFunction(() => window.hiddenTen?.status === 'running', { timeout: 60_000 });
    const { start, icons } = await page.evaluate(() => ({
      start: JSON.parse(document.getElementById('hidden-ten-start').textContent),
      icons: [...document.querySelectorAll('link[rel=icon]')].map((l) => l.getAttribute('href')),
    }));
    const startFiles = [...start.scripts, start.glue, start.list, start.wasm].map((e) => '/' + decodeURIComponent(e.url));
    for (const path of startFiles) assert.equal(site.requests.filter((p) => p === path).length, 1, path);
    assert.equal(icons.length, 1, 'the empty icon is gone');
    assert.match(icons[0], /^icons\/icon_192\.[0-9a-f]+\.png$/);
    assert.ok(!site.requests.includes('/favicon.ico'), 'the browser never asks for /favicon.ico');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('WebP pictures: the page fetches each picture\'s WebP copy and the game finds it under its own name',
  async () => {
    const pngs = new Set(Object.values(pngFiles()).map((f) => decodeURIComponent(f.url).slice(7)));
    assert.ok(pngs.size, 'the site has WebP pictures (HIDDEN_TEN_WEB_WEBP is on by default)');
    const site = await new SiteServer(SITE).start();
    const page = await phone();
    try {
      await page.goto(gameUrl(site, { level: 4 }));
      await settled(page, 'LevelScreen_4', 'thumbSprites[4]');
      const asked = site.requests.filter((p) => p.startsWith('/assets/')).map((p) => p.slice(8));
      assert.deepEqual(asked.filter((f) => pngs.has(f)), [], 'no PNG that has a WebP copy is fetched');
      assert.ok(!site.requests.includes('/' + decodeURIComponent(list.png.url)), 'nor the PNGs\' list');
      const magic = await page.evaluate(() => String.fromCharCode(...window.Module.FS.readFile('/assets/L4_bg.png').subarray(8, 12)));
      assert.equal(magic, 'WEBP');
      assert.deepEqual(page.messages.filter((m) => /\[engine\] picture/.test(m)), [], 'every picture decodes');
    } finally {
      await page.browserContext().close();
      await site.stop();
    }
  });

test('served by ./play --web: compressed copies with their Content-Encoding and types, byte ranges of the others, and the game plays', async () => {
  const port = await new Promise((resolve) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const server = spawn('python3', [join(REPO, 'tools', 'web', 'serve.py'), '--directory', SITE, String(port)], { stdio: 'ignore' });
  const page = await phone();
  try {
    const headers = {};
    // each file's first answer (the page's scripts are fetched, checked, then run from
    // the browser's cache: a revalidation)
    page.on('response', (r) => { headers[new URL(r.url()).pathname] ??= r.headers(); });
    for (let tries = 0; ; ++tries) {
      try {
        await page.goto(`http://127.0.0.1:${port}/`);
        break;
      } catch (e) {
        if (tries > 50) throw e;
        await new Promise((r) => setTimeout(r, 100));  // the server is starting
      }
    }
    await settled(page, 'HelloWorld', 'playButton');
    const wasm = '/' + list.program.url;
    assert.equal(headers[wasm]['content-encoding'], 'br');
    assert.equal(headers[wasm]['content-type'], 'application/wasm');
    assert.equal(headers['/' + list.code['hidden-ten.js']]['content-encoding'], 'br');
    const picture = '/assets/' + served('mainscreen_bg.png');
    assert.equal(headers[picture]['content-encoding'], undefined, 'pictures are sent as they are');
    assert.equal(headers[picture]['content-type'], picture.endsWith('.webp') ? 'image/webp' : 'image/png');
    // a download cut short goes on from where it stopped
    const ranged = await page.evaluate(async (url) => {
      const whole = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const part = await fetch(url, { headers: { Range: 'bytes=10-' }, cache: 'no-store' });
      const rest = new Uint8Array(await part.arrayBuffer());
      return { status: part.status, range: part.headers.get('Content-Range'), same: rest.every((b, i) => b === whole[10 + i]),
        length: rest.length, size: whole.length };
    }, picture);
    assert.deepEqual(ranged, { status: 206, range: `bytes 10-${ranged.size - 1}/${ranged.size}`, same: true,
      length: ranged.size - 10, size: ranged.size });
  } finally {
    await page.browserContext().close();
    server.kill();
  }
});
