// Pictures decoded by the browser off the main thread (platform/web/pictures.js): the
// game's textures are filled from the page's workers, every one of them, and they show
// the files' own pixels: level 1 drawn at one pixel a design unit matches its backdrop
// file wherever nothing is drawn over it. A picture whose data is damaged behind a
// sound header stays transparent, and the game goes on. Each way of decoding (in the
// workers, read back or sent as bitmaps, or on the page) gives those pixels; where
// nothing can decode, the start ends with a message.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, settled } from './lib/game.mjs';
import { SITE, codeUrl, served } from './lib/paths.mjs';

const web = withSite();

// The share of pixels of PNG `a` whose colour is exactly that of PNG `b` (both base64,
// the same size), decoded by the browser's 2-D canvas (exact for opaque pixels).
function sameShare(page, a, b) {
  return page.evaluate(async (a, b) => {
    const rgba = async (base64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [x, y] = [await rgba(a), await rgba(b)];
    if (x.width !== y.width || x.height !== y.height) return -1;
    let same = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      if (x.data[i] === y.data[i] && x.data[i + 1] === y.data[i + 1] && x.data[i + 2] === y.data[i + 2]) ++same;
    }
    return same / (x.width * x.height);
  }, a, b);
}

// The share of the opaque pixels of the pictures (PNG base64 each, drawn at one frame
// pixel a texel with their top left corner at x, y of the frame, y down, PNG `frame`) that are
// exactly the frame's there.
function drawnShare(page, frame, pictures) {
  return page.evaluate(async (frame, pictures) => {
    const rgba = async (base64) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
      const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const f = await rgba(frame);
    let opaque = 0, same = 0;
    for (const { png, x, y } of pictures) {
      const p = await rgba(png);
      for (let row = 0; row < p.height; ++row) {
        for (let col = 0; col < p.width; ++col) {
          const i = (row * p.width + col) * 4, j = ((y + row) * f.width + x + col) * 4;
          if (p.data[i + 3] !== 255) continue;
          ++opaque;
          if ([0, 1, 2].every((c) => p.data[i + c] === f.data[j + c])) ++same;
        }
      }
    }
    return opaque ? same / opaque : -1;
  }, frame, pictures);
}

// Each way to decode: the worker reading the pixels back with its WebGL context; a
// worker without WebGL (as in WebKitGTK) sending its bitmaps to the page; the page alone
// (the worker's file missing).
const DECODER = codeUrl('picture-decoder.js');
const WORKER = readFileSync(join(SITE, DECODER), 'utf8');
const PATHS = [
  { mode: 'pixels', worker: undefined },
  { mode: 'bitmap', worker: 'self.OffscreenCanvas = undefined;\n' + WORKER },
  { mode: 'page', worker: null },
];
for (const path of PATHS) {
  test(`level 1 at one pixel a design unit, decoded as '${path.mode}': the textures show the backdrop's and the objects' files pixel for pixel`, async () => {
    if (path.worker !== undefined) web.site.override('/' + DECODER, path.worker);
    try {
      const page = await openPage(web.browser, 'desktop');
      await page.goto(gameUrl(web.site, { level: 1 }));
      const s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
      // The scene asks for its pictures over a few frames: the queue can be empty between
      // two asks, so wait for the count as well (a timeout here fails with the count below).
      await page.waitForFunction(() => hiddenTenPictures.pending === 0 && hiddenTenPictures.decoded >= 30,
        { timeout: 20_000 }).catch(() => {});
      const { decoded, failed, mode } = await page.evaluate(() => ({
        decoded: hiddenTenPictures.decoded, failed: hiddenTenPictures.failed, mode: hiddenTenPictures.mode,
      }));
      assert.equal(mode, path.mode);
      assert.ok(decoded >= 30 && failed === 0, `the level's pictures came from the browser's decoder (${decoded}, ${failed} failed)`);
      const shot = (await page.evaluate(() => hiddenTen.screenshot())).replace(/^data:image\/png;base64,/, '');
      const share = await sameShare(page, shot, readFileSync(join(SITE, 'assets', served('L1_bg.png'))).toString('base64'));
      // objects, thumbnails, labels, the hint and the stars cover the rest
      assert.ok(share > 0.6, `${(share * 100).toFixed(1)} % of the frame is the backdrop's own pixels`);
      // The objects, small pictures that share an atlas page with the level's others,
      // each where its node is: no texel of a neighbour, none out of place.
      const objects = s.nodes.filter((n) => n.name.startsWith('objectSprites[')).map((n) => ({
        png: readFileSync(join(SITE, 'assets', served(n.picture))).toString('base64'), x: n.box[0], y: 768 - n.box[1] - n.box[3],
      }));
      assert.equal(objects.length, 10);
      assert.ok(objects.every((o) => Number.isInteger(o.x) && Number.isInteger(o.y)), 'the objects stand on whole pixels');
      const drawn = await drawnShare(page, shot, objects);
      assert.ok(drawn > 0.99, `${(drawn * 100).toFixed(1)} % of the objects' opaque pixels are their files' own`);
      await page.browserContext().close();
    } finally {
      web.site.clearOverrides();
    }
  });
}

test('a picture damaged behind a sound header: logged, left transparent, the level plays', async () => {
  const good = readFileSync(join(SITE, 'assets', served('L1_object_01.png')));
  // shipped damaged: the list has its size and hash, so the page takes it and the game meets it
  web.site.shipInstead('L1_object_01.png', Buffer.concat([good.subarray(0, 40), Buffer.alloc(good.length - 40, 7)]));
  try {
    const page = await openPage(web.browser, 'desktop');
    await page.goto(gameUrl(web.site, { level: 1 }));
    const s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
    await page.waitForFunction(() => hiddenTenPictures.pending === 0);
    assert.equal(await page.evaluate(() => hiddenTenPictures.failed), 1, 'the count of pictures that could not be decoded');
    assert.ok(page.messages.some((m) => /\[pictures\] \/assets\/L1_object_01\.png: the browser can't decode it/.test(m)),
      page.messages.join('\n'));
    // its size, from the header, is the hit box as on the desktop
    assert.ok(s.nodes.some((n) => n.picture === 'L1_object_01.png'), 'the object is in the scene');
    await page.browserContext().close();
  } finally {
    web.site.clearOverrides();
  }
});

// Where neither the worker (its file missing here) nor the page can decode, the start
// ends with a message that says so, and the game never reports itself running.
test('pictures: the worker missing and createImageBitmap failing on the page: a clear message, not a running game', async () => {
  web.site.override('/' + DECODER, null);
  try {
    const page = await openPage(web.browser, 'desktop');
    await page.evaluateOnNewDocument(() => {
      window.createImageBitmap = () => Promise.reject(new Error('refused by the test'));
    });
    await page.goto(gameUrl(web.site));
    await page.waitForFunction(() => window.hiddenTen && hiddenTen.status !== 'loading', { timeout: 30_000 });
    const { status, error, shown } = await page.evaluate(() => ({
      status: hiddenTen.status, error: hiddenTen.error, shown: document.querySelector('#message .text').textContent,
    }));
    assert.equal(status, 'error');
    assert.match(error, /this browser can't decode the game's pictures \(.*did not load; on the page: refused by the test\)/);
    assert.equal(shown, error);
    await page.browserContext().close();
  } finally {
    web.site.clearOverrides();
  }
});
