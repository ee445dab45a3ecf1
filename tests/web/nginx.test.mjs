// The site behind real nginx (Debian's, with libnginx-mod-http-brotli-static) and the
// configuration the build writes for it, as it would be published: the phone journey
// (title, PLAY, a level) with no Content-Security-Policy violation; each file class's
// headers; brotli by negotiation and no compressed copy served raw; no folder listing;
// a second visit that fetches no hashed file; offline play after.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage } from './lib/browser.mjs';
import { settled, tapNode } from './lib/game.mjs';
import { startNginx } from './lib/nginx.mjs';
import { SITE, pngFiles } from './lib/paths.mjs';

const IMMUTABLE = 'public, max-age=31536000, immutable';
let browser;
let nginx;
before(async () => {
  nginx = await startNginx(SITE);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await nginx?.stop();
});

function get(path, headers = {}) {
  return new Promise((resolve, reject) => {
    request({ host: '127.0.0.1', port: nginx.port, path, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers }));
    }).on('error', reject).end();
  });
}

test('nginx with the shipped configuration: the journey, its headers, the second visit and offline play', async () => {
  const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
  const page = await openPage(browser, 'phone');
  try {
    const headers = {};
    page.on('response', (r) => {
      const u = new URL(r.url());
      if (u.protocol === 'http:' && !r.fromServiceWorker()) headers[decodeURIComponent(u.pathname)] = r.headers();
    });
    await page.evaluateOnNewDocument(() => {
      window.violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    await page.goto(nginx.url);
    let s = await settled(page, 'HelloWorld', 'playButton');
    await tapNode(page, s, 'playButton');
    s = await settled(page, 'Level_Screen', 'levelButtons[0]');
    await tapNode(page, s, 'levelButtons[0]');
    await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
    assert.deepEqual(await page.evaluate(() => window.violations), [], 'no Content-Security-Policy violation');

    // each class of file
    const program = '/' + list.program.url;
    const picture = '/' + decodeURIComponent(list.files['mainscreen_bg.png'].url);
    const sound = '/' + decodeURIComponent(list.files['Button Tap.wav'].url);
    const cases = [
      // [path, type, encoding, cache]
      ['/', /^text\/html; charset=utf-8$/, 'br', 'no-cache'],
      ['/assets.json', /^application\/json/, 'br', 'no-cache'],
      [program, /^application\/wasm$/, 'br', IMMUTABLE],
      ['/' + list.code['page.js'], /^text\/javascript; charset=utf-8$/, 'br', IMMUTABLE],
      [picture, /^image\/webp$/, undefined, IMMUTABLE],
      [sound, /^audio\/wav$/, 'br', IMMUTABLE],
    ];
    for (const [path, type, encoding, cache] of cases) {
      const h = headers[path];
      assert.ok(h, `${path} was fetched`);
      assert.match(h['content-type'], type, path);
      assert.equal(h['content-encoding'], encoding, path);
      assert.equal(h['cache-control'], cache, path);
      assert.equal(h['x-content-type-options'], 'nosniff', path);
    }
    // the page's policies on the page (and on the worker, whose fetches they govern)
    for (const path of ['/', '/service-worker.js']) {
      const h = path === '/' ? headers[path] : (await get(path));
      const got = h.headers || h;
      assert.equal(got['x-frame-options'], 'DENY', path);
      assert.equal(got['referrer-policy'], 'no-referrer', path);
      assert.match(got['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval' 'sha256-.*frame-ancestors 'none'/, path);
      assert.doesNotMatch(got['content-security-policy'], /unsafe-inline/, path);
    }
    // the manifest, the font and the plist by their types; gzip where brotli is refused;
    // no copy served raw; no listing
    const direct = [
      ['/manifest.webmanifest', {}, 200, /^application\/manifest\+json/, undefined],
      ['/' + list.files['Arial.ttf'].url, {}, 200, /^font\/ttf$/, undefined],
      ['/' + list.files['star_color_bg.plist'].url, {}, 200, /^application\/xml/, undefined],
      ['/' + list.files['news_intro.mp3'].url, {}, 200, /^audio\/mpeg$/, undefined],
      ['/' + pngFiles()['title.png'].url, {}, 200, /^image\/png$/, undefined],
      [program, { 'Accept-Encoding': 'br;q=0, gzip' }, 200, /^application\/wasm$/, 'gzip'],
      [program + '.br', { 'Accept-Encoding': 'br' }, 404, /html/, undefined],
      ['/assets/', {}, 403, /html/, undefined],
    ];
    for (const [path, h, status, type, encoding] of direct) {
      const r = await get(path, h);
      assert.equal(r.status, status, path);
      assert.match(r.headers['content-type'], type, path);
      assert.equal(r.headers['content-encoding'], encoding, path);
    }

    // the second visit: nothing hashed crosses the wire
    await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated', { timeout: 120_000 });
    nginx.requests();
    await page.reload();
    await settled(page, 'HelloWorld', 'playButton');
    const second = nginx.requests();
    assert.deepEqual(second.filter((p) => /^\/(assets|code|icons)\//.test(p)), [], 'no hashed file on the second visit');

    // offline: nginx stopped
    await nginx.stop();
    await page.reload();
    await settled(page, 'HelloWorld', 'playButton');
    assert.deepEqual(await page.evaluate(() => window.violations), []);
  } finally {
    await page.browserContext().close();
  }
});
