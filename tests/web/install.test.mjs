// Installing and offline play: the manifest and its icons, Chromium's installability check,
// an offline reload after one visit (the server gone); a new build deployed while a level
// is played (it waits, fetches only what changed, takes over from the title); two builds
// under two paths; what the worker answers; a storage too small.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage } from './lib/browser.mjs';
import { gameScreenshot, gameUrl, settled, state, tapNode, waitForScene } from './lib/game.mjs';
import { REPO, SITE, outDir, pngFiles } from './lib/paths.mjs';
import { SiteServer } from './lib/server.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated',
  { timeout: 120_000 });
const cacheNames = (page) => page.evaluate(() => caches.keys());

test('the manifest names the game, asks for landscape and full screen, and its icons load', async () => {
  const site = await new SiteServer(SITE).start();
  try {
    const page = await openPage(browser, 'phone', { persistent: true });
    await page.goto(gameUrl(site));
    // the favicon comes in with the title's first frame
    await page.waitForFunction(() => window.hiddenTen?.status === 'running', { timeout: 60_000 });
    const href = await page.$eval('link[rel=manifest]', (l) => l.href);
    const manifest = await page.evaluate(async (u) => (await fetch(u)).json(), href);
    assert.equal(manifest.name, 'Hidden Ten');
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    const head = await page.evaluate(() => ({
      theme: document.querySelector('meta[name=theme-color]')?.content,
      description: document.querySelector('meta[name=description]')?.content || '',
      viewport: document.querySelector('meta[name=viewport]').content,
      icons: [...document.querySelectorAll('link[rel=icon], link[rel=apple-touch-icon]')].map((l) => l.href),
      touchAction: getComputedStyle(document.getElementById('canvas')).touchAction,
    }));
    assert.equal(head.theme, manifest.theme_color, 'the page\'s theme colour is the manifest\'s');
    assert.ok(head.description.length > 20, 'a description for search results');
    assert.doesNotMatch(head.viewport, /maximum-scale|user-scalable/, 'zoom is not forbidden (the canvas takes no gestures)');
    assert.equal(head.touchAction, 'none');
    assert.equal(head.icons.length, 2, 'a favicon and an apple-touch-icon');
    for (const picture of [...head.icons.map((src) => ({ src, sizes: '192x192' })), ...manifest.screenshots]) {
      const size = await page.evaluate(async (u) => {
        const b = await createImageBitmap(await (await fetch(u)).blob());
        return `${b.width}x${b.height}`;
      }, new URL(picture.src, href).href);
      assert.equal(size, picture.sizes, picture.src);
    }
    for (const icon of manifest.icons) {
      const size = await page.evaluate(async (u) => {
        const b = await createImageBitmap(await (await fetch(u)).blob());
        return `${b.width}x${b.height}`;
      }, new URL(icon.src, href).href);
      assert.equal(size, icon.sizes, icon.src);
    }
    await controlled(page);
    const { installabilityErrors } = await page.cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium reports no installability errors');
    await page.close();
  } finally {
    await site.stop();
  }
});

test('after one visit the game starts offline, and a level loads its pictures (the phone\'s 2x set) from the cache', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await openPage(browser, 'phone');
  const list = siteList(SITE);
  const dense = JSON.parse(readFileSync(join(SITE, decodeURIComponent(list.dense.url)), 'utf8'));
  const x2 = '/' + decodeURIComponent(dense.files['L6_thumb_01.png'].url);
  const x1 = '/' + decodeURIComponent(list.files['L6_thumb_01.png'].url);
  const title = '/' + decodeURIComponent(list.files['title.png'].url);
  const title2x = '/' + decodeURIComponent(dense.title['title.png'].url);
  try {
    await page.goto(gameUrl(site));
    await waitForScene(page, 'HelloWorld');
    await controlled(page);
    // the worker stores the set the page uses: the 2x file in place of its 1x copy, and
    // the title's 1x pictures (it opens with them) and 2x ones (it shows them after)
    const inCache = (url) => page.evaluate((u) => caches.match(u).then((r) => !!r), url);
    assert.deepEqual({ x2: await inCache(x2), x1: await inCache(x1), title: await inCache(title), title2x: await inCache(title2x) },
      { x2: true, x1: false, title: true, title2x: true });
    await site.stop(); // no server at all from here on
    await page.reload();
    await waitForScene(page, 'HelloWorld');
    await page.goto(gameUrl(site, { level: 6 }));
    await settled(page, 'LevelScreen_6', 'thumbSprites[4]');
    assert.ok(await page.evaluate(() => window.Module.FS.analyzePath('/assets/2x/L6_thumb_01.png').exists), 'the card from the 2x set');
    await gameScreenshot(page, join(outDir('install'), 'offline_level6.png'));
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('a browser without WebP fetches the PNGs\' list and the PNGs, and plays on them offline after a visit', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await openPage(browser, 'phone');
  const pngList = '/' + decodeURIComponent(siteList(SITE).png.url);
  const titlePng = '/' + decodeURIComponent(pngFiles()['mainscreen_bg.png'].url);
  const magic = () => page.evaluate(() => String.fromCharCode(...window.Module.FS.readFile('/assets/mainscreen_bg.png').subarray(1, 4)));
  try {
    await page.evaluateOnNewDocument(() => {
      const decode = window.createImageBitmap;
      window.createImageBitmap = (what, ...rest) => (what instanceof Blob && what.type === 'image/webp'
        ? Promise.reject(new DOMException('no WebP here', 'InvalidStateError')) : decode.call(window, what, ...rest));
    });
    await page.goto(gameUrl(site));
    await waitForScene(page, 'HelloWorld');
    assert.equal(await magic(), 'PNG');
    assert.deepEqual([pngList, titlePng].map((p) => site.requests.filter((r) => r === p).length), [1, 1], 'each fetched once');
    await controlled(page);
    await page.reload(); // through the worker, which stores the PNGs the page asks for
    await waitForScene(page, 'HelloWorld');
    await site.stop();
    await page.reload();
    await waitForScene(page, 'HelloWorld');
    assert.equal(await magic(), 'PNG');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

// A rebuild of `dir` from the assets with one pixel of `picture` changed (the program
// and page as built): the one file that changes is that picture's.
function rebuildWithPicture(dir, picture) {
  const assets = mkdtempSync(join(tmpdir(), 'hidden-ten-assets-'));
  try {
    cpSync(join(REPO, 'assets'), assets, { recursive: true });
    execFileSync('/usr/bin/python3', ['-c', 'import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert("RGBA")\n'
      + 'r, g, b, a = im.getpixel((0, 0))\nim.putpixel((0, 0), (255 - r, g, b, 255))\nim.save(sys.argv[1])', join(assets, picture)]);
    execFileSync('/usr/bin/python3', [join(REPO, 'tools', 'web', 'build_site.py'), '--program', join(dirname(SITE), 'program'),
      '--page', join(REPO, 'platform', 'web'), '--assets', assets, '--out', dir], { stdio: 'pipe' });
  } finally {
    rmSync(assets, { recursive: true, force: true });
  }
}
const siteList = (dir) => JSON.parse(readFileSync(join(dir, 'assets.json'), 'utf8'));
const ENTRY_FILES = ['/', '/index.html', '/assets.json', '/service-worker.js', '/manifest.webmanifest'];
const note = (page) => page.evaluate(() => {
  const n = document.getElementById('offline-note');
  return n && getComputedStyle(n).display !== 'none' ? n.textContent : '';
});

test('a new build deployed mid-level waits, fetches only the changed file, and takes over from the title when tapped', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'hidden-ten-site-'));
  cpSync(SITE, dir, { recursive: true });
  const site = await new SiteServer(dir).start();
  const page = await openPage(browser, 'phone');
  try {
    const seen = [];  // what the page itself asks for (not its worker)
    page.on('request', (r) => {
      const u = new URL(r.url());
      if (u.protocol === 'http:') seen.push(decodeURIComponent(u.pathname));
    });
    await page.goto(gameUrl(site, { level: 1 }));
    let s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
    await controlled(page);
    const old = await cacheNames(page);
    const oldList = siteList(dir);
    // the old build's files: its worker's list, and the 2x set (a phone's pictures) beside it
    const oldSet = JSON.parse(readFileSync(join(dir, decodeURIComponent(oldList.dense.url)), 'utf8'));
    const oldDense = [...Object.values(oldSet.files), ...Object.values(oldSet.title)].map((e) => e.url);
    const oldFiles = new Set(['/', ...[...Object.keys(JSON.parse(readFileSync(join(dir, 'service-worker.js'), 'utf8')
      .match(/const FILES = (\{[\s\S]*?\});/)[1])), ...oldDense].map((k) => '/' + decodeURIComponent(k))]);

    rebuildWithPicture(dir, 'particle_star.png');
    const changed = '/' + decodeURIComponent(siteList(dir).files['particle_star.png'].url);
    assert.notEqual(changed, '/' + decodeURIComponent(oldList.files['particle_star.png'].url), 'the picture has a new name');
    site.requests.length = 0;
    // the browser looks for a new worker now and then (the page does on the title)
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting?.state === 'installed'),
      { timeout: 60_000, polling: 100 });
    assert.deepEqual(site.requests.filter((p) => !ENTRY_FILES.includes(p)), [changed], 'only the changed picture and the entry files');
    assert.equal((await state(page)).scene, 'LevelScreen_1', 'the level goes on');
    assert.equal(await note(page), '', 'no note over the level');
    assert.deepEqual(seen.filter((p) => !oldFiles.has(p)), [], 'the page asked for no file of the new build');

    s = await settled(page, 'LevelScreen_1', 'homeButton');
    await tapNode(page, s, 'homeButton');
    await waitForScene(page, 'HelloWorld');
    await page.waitForFunction(() => /A new version is ready/.test(document.getElementById('offline-note')?.textContent || '')
      && getComputedStyle(document.getElementById('offline-note')).display !== 'none', { timeout: 10_000, polling: 100 });
    assert.deepEqual(seen.filter((p) => !oldFiles.has(p)), [], 'still none of the new build\'s files');
    await Promise.all([page.waitForNavigation({ timeout: 60_000 }), page.click('#offline-note')]);
    await waitForScene(page, 'HelloWorld');
    assert.equal(await page.evaluate(() => fetch('assets.json').then((r) => r.json()).then((l) => l.version)), siteList(dir).version);
    await page.waitForFunction((o) => caches.keys().then((k) => k.length === 1 && k[0] !== o), { timeout: 60_000 }, old[0]);
  } finally {
    await page.browserContext().close();
    await site.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test('two builds under two paths of one origin keep each other\'s offline play', async () => {
  const root = mkdtempSync(join(tmpdir(), 'hidden-ten-scopes-'));
  symlinkSync(SITE, join(root, 'a'));
  cpSync(SITE, join(root, 'b'), { recursive: true });
  // another build: a worker of another version
  const worker = join(root, 'b', 'service-worker.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(/const VERSION = "(\w+)"/, 'const VERSION = "$1b"'));
  const site = await new SiteServer(root).start();
  const context = await browser.createBrowserContext();
  try {
    for (const path of ['a/', 'b/']) {
      const page = await context.newPage();
      await page.goto(site.url + path);
      await waitForScene(page, 'HelloWorld');
      await controlled(page);
      await page.close();
    }
    await site.stop();
    for (const path of ['a/', 'b/']) {
      const page = await context.newPage();
      await page.goto(site.url + path);
      await waitForScene(page, 'HelloWorld');
      await page.close();
    }
  } finally {
    await context.close();
    await site.stop();
    rmSync(root, { recursive: true, force: true });
  }
});

test('the worker answers a navigation to the page with the page, and any other address with its file or a 404', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await openPage(browser, 'phone');
  try {
    await page.goto(gameUrl(site));
    await controlled(page);
    const list = siteList(SITE);
    const cases = [
      // [address, status, type]: 304 where the tab's own cache has it (past the worker)
      ['?level=3', 200, /text\/html/],
      ['index.html', 200, /text\/html/],
      ['assets.json', 200, /application\/json/],
      [list.files['title.png'].url, 200, /image\/webp/],
      ['service-worker.js', 200, /text\/javascript/],
      ['no/such/page', 404, /text\/plain/],
    ];
    const tab = await page.browserContext().newPage();
    for (const [address, status, type] of cases) {
      const r = await tab.goto(site.url + address);
      assert.ok([status, ...(status === 200 ? [304] : [])].includes(r.status()), `${address}: ${r.status()}`);
      assert.match(r.headers()['content-type'], type, address);
    }
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('a storage too small for offline play: said on the title, and not tried again on the next visit', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await openPage(browser, 'phone');
  try {
    await page.cdp.send('Storage.overrideQuotaForOrigin', { origin: site.url.replace(/\/$/, ''), quotaSize: 2e6 });
    await page.goto(gameUrl(site));
    await waitForScene(page, 'HelloWorld');
    await page.waitForFunction(() => /Offline play isn't available: the browser's storage is full/
      .test(document.getElementById('offline-note')?.textContent || ''), { timeout: 60_000, polling: 100 });
    assert.match(await note(page), /storage is full/, 'shown on the title');
    assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => !!r?.active)), false);
    site.requests.length = 0;
    await page.reload();
    await settled(page, 'HelloWorld', 'playButton');
    await page.waitForFunction(() => /storage is full/.test(document.getElementById('offline-note')?.textContent || ''),
      { timeout: 10_000, polling: 100 });
    assert.equal(site.requests.includes('/service-worker.js'), false, 'no new try with the storage as it is');
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('a file that keeps failing: said on the title, and the next try keeps what was stored', async () => {
  const site = await new SiteServer(SITE).start();
  const icon = '/' + decodeURIComponent(JSON.parse(readFileSync(join(SITE, 'manifest.webmanifest'), 'utf8')).icons
    .find((i) => i.sizes === '512x512').src);
  site.extra[icon] = (req, res) => { res.writeHead(500); res.end(); };
  const page = await openPage(browser, 'phone');
  // the 1x files stored (a phone's worker stores the 2x set, its list and the page's
  // note of its set besides, and not the 1x copies the 2x set replaces)
  const stored = () => page.evaluate(async () => {
    const names = await caches.keys();
    if (names.length !== 1) return -names.length;
    return (await (await caches.open(names[0])).keys())
      .filter((r) => !/\/(assets\/2x\/|assets\/dense\.|pictures-set$)/.test(new URL(r.url).pathname)).length;
  });
  const replaced = Object.keys(JSON.parse(readFileSync(join(SITE, decodeURIComponent(siteList(SITE).dense.url)), 'utf8')).files).length;
  try {
    await page.goto(gameUrl(site));
    await settled(page, 'HelloWorld', 'playButton');
    await page.waitForFunction(() => /Offline play isn't available: some of the game's files could not be stored/
      .test(document.getElementById('offline-note')?.textContent || ''), { timeout: 60_000, polling: 100 });
    const files = Object.keys(JSON.parse(readFileSync(join(SITE, 'service-worker.js'), 'utf8')
      .match(/const FILES = (\{[\s\S]*?\});/)[1])).length;
    const fallbacks = JSON.parse(readFileSync(join(SITE, 'service-worker.js'), 'utf8').match(/const FALLBACKS = new Set\((\[[\s\S]*?\])\)/)[1]).length;
    assert.equal(await stored(), files - fallbacks - replaced - 1, 'all but the failing file stay stored');
    // the file comes back: the next visit stores it, and offline play is there
    delete site.extra[icon];
    site.requests.length = 0;
    await page.reload();
    await controlled(page);
    assert.equal(await stored(), files - fallbacks - replaced);
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});
