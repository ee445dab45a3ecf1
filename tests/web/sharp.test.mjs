// Text as sharp as the screen: the level's countdown label, measured in the frame the
// game drew, has edges as sharp on a phone at device scale 3 (1.52 canvas pixels a
// design unit) as at one pixel a unit, where its glyphs are drawn pixel for pixel.
// The kept shape, so the label is not also stretched sideways.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join } from 'node:path';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameScreenshot, gameUrl, node, waitForScene } from './lib/game.mjs';
import { outDir } from './lib/paths.mjs';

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
