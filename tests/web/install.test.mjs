// Installing and offline play: the manifest and its icons, Chromium's installability check,
// an offline reload after one visit (the server gone), and a new build's cache replacing
// the old one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openPage } from './lib/browser.mjs';
import { gameScreenshot, gameUrl, settled, waitForScene } from './lib/game.mjs';
import { REPO, SITE, outDir } from './lib/paths.mjs';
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

test('after one visit the game starts offline, and a level loads its pictures from the cache', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await openPage(browser, 'phone');
  try {
    await page.goto(gameUrl(site));
    await waitForScene(page, 'HelloWorld');
    await controlled(page);
    await site.stop(); // no server at all from here on
    await page.reload();
    await waitForScene(page, 'HelloWorld');
    await page.goto(gameUrl(site, { level: 6 }));
    await settled(page, 'LevelScreen_6', 'thumbSprites[4]');
    await gameScreenshot(page, join(outDir('install'), 'offline_level6.png'));
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});

test('a new build replaces the old cache: the new files are served and the old cache is deleted', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'hidden-ten-site-'));
  cpSync(SITE, dir, { recursive: true });
  const site = await new SiteServer(dir).start();
  const page = await openPage(browser, 'phone');
  try {
    await page.goto(gameUrl(site));
    await controlled(page);
    const first = await cacheNames(page);
    assert.equal(first.length, 1);
    // A rebuild that changes the page gets a new cache version.
    writeFileSync(join(dir, 'index.html'), readFileSync(join(dir, 'index.html'), 'utf8') + '\n<!-- rebuilt -->\n');
    execFileSync('node', [join(REPO, 'platform', 'web', 'finish-site.mjs'), dir], { stdio: 'pipe' });
    await page.reload();
    await page.waitForFunction((old) => caches.keys().then((k) => k.length === 1 && k[0] !== old),
      { timeout: 120_000 }, first[0]);
    await page.reload();
    await waitForScene(page, 'HelloWorld');
    assert.match(await page.content(), /rebuilt/);
  } finally {
    await page.browserContext().close();
    await site.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});
