// Text as sharp as the screen: the level's countdown label, measured in the frame the
// game drew, has edges as sharp on a phone at device scale 3 (1.52 canvas pixels a
// design unit) as at one pixel a unit, where its glyphs are drawn pixel for pixel.
// The kept shape, so the label is not also stretched sideways.
// Pictures as sharp as the screen: the 2x set drawn there (below).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { join } from 'node:path';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameScreenshot, gameUrl, node, settled, tapNode, waitForScene } from './lib/game.mjs';
import { outDir, SITE } from './lib/paths.mjs';
import { SiteServer } from './lib/server.mjs';

const web = withSite();

// The mean gradient across glyph edges inside a design box of the running layer: the
// larger step to the right and downward neighbours (0..255 of luminance) over the
// pixels where it is at least 16, in the middle of the box's height (the glyphs, not
// the panel's edges around them).
async function edgeSharpness(page, box) {
  return page.evaluate(async (box) => {
    const img = new Image();
    img.src = await window.hiddenTen.screenshot();
    await img.decode();
    const cw = img.width, ch = img.height;
    const k = Math.min(cw / 1024, ch / 768);
    const left = (cw - 1024 * k) / 2, top = (ch - 768 * k) / 2;
    const x0 = Math.floor(left + box[0] * k), x1 = Math.ceil(left + (box[0] + box[2]) * k);
    const y0 = Math.floor(top + (768 - box[1] - box[3] * 0.8) * k), y1 = Math.ceil(top + (768 - box[1] - box[3] * 0.2) * k);
    const canvas = new OffscreenCanvas(cw, ch);
    const g = canvas.getContext('2d');
    g.drawImage(img, 0, 0);
    const { data } = g.getImageData(0, 0, cw, ch);
    const lum = (x, y) => { const i = (y * cw + x) * 4; return 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2]; };
    let sum = 0, count = 0;
    for (let y = y0; y < y1; ++y) {
      for (let x = x0; x < x1; ++x) {
        const step = Math.max(Math.abs(lum(x + 1, y) - lum(x, y)), Math.abs(lum(x, y + 1) - lum(x, y)));
        if (step < 16) continue;
        sum += step;
        ++count;
      }
    }
    return { sharpness: count ? sum / count : 0, pixelsPerUnit: k, edgePixels: count };
  }, box);
}

test('the countdown label is as sharp at device scale 3 as at one pixel a design unit', async () => {
  const measured = {};
  for (const device of ['desktop', 'phone']) {
    const page = await openPage(web.browser, device);
    try {
      await page.goto(gameUrl(web.site, { level: 1, shape: 'keep' }));
      // The same text on both: the countdown stands at "00:58" for a second.
      const s = await waitForScene(page, 'LevelScreen_1', (x) => x.layer.secondsLeft === 58);
      const label = node(s, 'timerLabel');
      assert.equal(label.text, '00:58');
      measured[device] = await edgeSharpness(page, label.box);
      await gameScreenshot(page, join(outDir('sharp'), `${device}.png`));
    } finally {
      await page.close();
    }
  }
  console.log(`countdown label edge sharpness: ${JSON.stringify(measured)}`);
  assert.ok(measured.phone.pixelsPerUnit > 1.5, 'the phone has more pixels than design units');
  assert.ok(measured.phone.sharpness > 0.85 * measured.desktop.sharpness,
    `phone ${measured.phone.sharpness.toFixed(1)} against ${measured.desktop.sharpness.toFixed(1)} at one pixel a unit`);
});

// The gradient energy of a design box of the running layer in the kept shape: the mean
// square of the luminance steps to the right and downward neighbours, per device pixel.
// An upscaled 1x picture spreads each edge over more pixels in smaller steps.
async function gradientEnergy(page, boxes) {
  return page.evaluate(async (boxes) => {
    const img = new Image();
    img.src = await window.hiddenTen.screenshot();
    await img.decode();
    const cw = img.width, ch = img.height;
    const k = Math.min(cw / 1024, ch / 768);
    const left = (cw - 1024 * k) / 2, top = (ch - 768 * k) / 2;
    const g = new OffscreenCanvas(cw, ch).getContext('2d');
    g.drawImage(img, 0, 0);
    const { data } = g.getImageData(0, 0, cw, ch);
    const lum = (x, y) => { const i = (y * cw + x) * 4; return 0.299 * data[i] + 0.587 * data[i + 1] + 0.114 * data[i + 2]; };
    let sum = 0, count = 0;
    for (const box of boxes) {
      const x0 = Math.ceil(left + box[0] * k), x1 = Math.floor(left + (box[0] + box[2]) * k) - 1;
      const y0 = Math.ceil(top + (768 - box[1] - box[3]) * k), y1 = Math.floor(top + (768 - box[1]) * k) - 1;
      for (let y = y0; y < y1; ++y) {
        for (let x = x0; x < x1; ++x) {
          const dx = lum(x + 1, y) - lum(x, y), dy = lum(x, y + 1) - lum(x, y);
          sum += dx * dx + dy * dy;
          ++count;
        }
      }
    }
    return count ? sum / count : 0;
  }, boxes);
}

// The 2x set on a dense screen: level 1's object cards (their pictures and captions) on
// a phone at device scale 3 (1.52 device pixels a design unit) from the 2x set, against
// the same phone served a list without it, the set's list asked for only after the
// title's pictures; and a screen at one pixel a unit fetches none of it.
test('the 2x set: drawn on a phone at device scale 3, sharper than the 1x set there; not fetched at one pixel a unit', async () => {
  const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
  const denseList = JSON.parse(readFileSync(join(SITE, decodeURIComponent(list.dense.url)), 'utf8'));
  const cases = [
    { device: 'phone', x2: true },
    { device: 'phone', x2: false },
    { device: 'desktop', x2: true },
  ];
  const energy = {};
  for (const c of cases) {
    const site = await new SiteServer(SITE).start();
    if (!c.x2) site.shipList((l) => { delete l.dense; });
    const page = await openPage(web.browser, c.device);
    const asked = [];  // what the page itself fetches (its worker stores the 1x set)
    page.on('request', (r) => asked.push(decodeURIComponent(new URL(r.url()).pathname)));
    try {
      await page.goto(gameUrl(site, { level: 1, shape: 'keep' }));
      const s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
      await page.waitForFunction(() => hiddenTenPictures.pending === 0, { timeout: 20_000 });
      const dense = asked.filter((p) => p.startsWith('/assets/2x/'));
      const label = `${c.device}${c.x2 ? '' : ' without the 2x set'}`;
      assert.deepEqual(page.messages.filter((m) => /\[engine\] picture|\[assets\]/.test(m)), [], label);
      if (c.device === 'desktop') {
        assert.deepEqual(asked.filter((p) => p.startsWith('/assets/2x/') || p.startsWith('/assets/dense.')), [],
          'a screen at one pixel a design unit fetches no 2x file, nor their list');
        continue;
      }
      // the first five cards (the panel shows five at a time)
      const thumbs = [0, 1, 2, 3, 4].map((i) => node(s, `thumbSprites[${i}]`).box);
      energy[label] = await gradientEnergy(page, thumbs);
      await gameScreenshot(page, join(outDir('sharp'), `${c.x2 ? 'phone-2x' : 'phone-1x'}.png`));
      if (!c.x2) {
        assert.deepEqual(dense, []);
        continue;
      }
      // Each card came from the 2x set in place of its 1x file, and the game found it.
      const thumbFile = (n) => `L1_thumb_${String(n).padStart(2, '0')}.png`;
      for (const n of [1, 5]) {
        const entry = list.files[thumbFile(n)];
        assert.ok(dense.includes('/' + decodeURIComponent(denseList.files[thumbFile(n)].url)), `${thumbFile(n)}'s 2x file fetched`);
        assert.ok(!asked.includes('/' + decodeURIComponent(entry.url)), `${thumbFile(n)}'s 1x file not fetched`);
      }
      const inFs = await page.evaluate((name) => window.Module.FS.analyzePath('/assets/2x/' + name).exists, thumbFile(1));
      assert.ok(inFs, 'installed at 2x/NAME');
      // the title's first frame waits for nothing of the set: its list is asked for once
      // the title's pictures are
      const titleFiles = list.groups.find((g) => g.name === 'title').files.filter((n) => n.endsWith('.png'));
      const at = (name) => asked.indexOf('/' + decodeURIComponent(list.files[name].url));
      const listAt = asked.indexOf('/' + decodeURIComponent(list.dense.url));
      assert.ok(titleFiles.every((n) => at(n) >= 0 && at(n) < listAt), `the 2x list (${listAt}) after the title's pictures`);
    } finally {
      await page.browserContext().close();
      await site.stop();
    }
  }
  console.log(`object cards' gradient energy: ${JSON.stringify(energy)}`);
  const [sharp, soft] = [energy.phone, energy['phone without the 2x set']];
  assert.ok(sharp > 1.3 * soft, `2x set ${sharp.toFixed(0)} against ${soft.toFixed(0)} from the 1x set`);
});

// The title opens with its 1x pictures (its first frame waits for nothing of the set);
// its 2x pictures come after every other file, and the title shows them when the player
// is back on it: its play button sharper the second time, on one phone at scale 3.
test('the title: 1x pictures when it first opens, its 2x pictures when the player is back on it', async () => {
  const site = await new SiteServer(SITE).start();
  const page = await openPage(web.browser, 'phone');
  try {
    await page.goto(gameUrl(site, { shape: 'keep' }));
    let s = await settled(page, 'HelloWorld', 'playButton');
    await page.waitForFunction(() => hiddenTenPictures.pending === 0, { timeout: 20_000 });
    const first = await gradientEnergy(page, [node(s, 'playButton').box]);
    await page.waitForFunction(() => window.hiddenTen.loadedGroups().includes('levels'), { timeout: 60_000 });
    await tapNode(page, s, 'playButton');
    s = await settled(page, 'Level_Screen', 'returnButton');
    await tapNode(page, s, 'returnButton');
    s = await settled(page, 'HelloWorld', 'playButton');
    await page.waitForFunction(() => hiddenTenPictures.pending === 0, { timeout: 20_000 });
    const again = await gradientEnergy(page, [node(s, 'playButton').box]);
    await gameScreenshot(page, join(outDir('sharp'), 'phone-title-again.png'));
    console.log(`play button's gradient energy: first ${first.toFixed(0)}, back on the title ${again.toFixed(0)}`);
    assert.ok(again > 1.3 * first, `back on the title ${again.toFixed(0)} against ${first.toFixed(0)} when it first opened`);
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});
