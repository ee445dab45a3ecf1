// A level's popups drawn whole from the first frame they are on screen, on a phone with
// the CPU slowed 4 times. The browser decodes pictures off the main thread, their pixels
// arriving frames after the game asks; a picture first asked for when its popup opens
// would leave the popup empty for those frames. Each popup's backdrop, title and button
// are read from the canvas in the very frame the popup opens and compared with a frame
// drawn once every picture is in; the first frames go to the output folder.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, settled, tapNode, waitForState } from './lib/game.mjs';
import { outDir } from './lib/paths.mjs';
import { CPU_SLOWDOWN } from './lib/phone.mjs';

const web = withSite();

const shots = outDir('popups');

// From the first frame the game draws with `picture` on screen at or after game time
// `since`: the canvas pixels of the named nodes' boxes, kept in the page under `key`,
// with the frame's time, and (with `png`) the whole frame as a PNG data URL. Our
// animation frame runs after the game's (it asks for its next one first), while the
// canvas still holds the frame just drawn; a frame without a game step draws nothing.
function capture(page, { key, picture, names, since = 0, png = false }) {
  return page.evaluate((key, picture, names, since, png) => new Promise((resolve, reject) => {
    const canvas = document.querySelector('canvas');
    const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    if (!gl) { reject(new Error('no WebGL context on the canvas')); return; }
    const shows = (n) => n.visible && n.scale[0] > 0 && n.opacity > 0;
    let lastT = null;
    const frame = () => {
      const text = window.hiddenTen?.state ? window.hiddenTen.state() : null;
      const s = text && JSON.parse(text);
      if (s && s.t !== lastT) {
        lastT = s.t;
        if (s.t >= since && s.nodes.some((n) => n.picture === picture && shows(n))) {
          const k = canvas.height / 768; // canvas pixels per design unit, from the bottom left
          const regions = {};
          for (const name of names) {
            // the pause popup, closed, stays behind shrunk to nothing under the same names
            const n = s.nodes.filter((x) => x.name === name).find(shows);
            if (!n || !shows(n)) { reject(new Error(`${name} is not on screen with ${picture}`)); return; }
            const [x, y, w, h] = n.box.map((v) => Math.round(v * k));
            const pixels = new Uint8Array(w * h * 4);
            gl.readPixels(x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
            regions[name] = pixels;
          }
          (window.popupReads ||= {})[key] = regions;
          resolve({ t: s.t, png: png ? canvas.toDataURL('image/png') : null });
          return;
        }
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }), key, picture, names, since, png);
}

// For each node read under both keys: the share of its pixels differing by more than
// 8 in a channel, and how many distinct colours the later read has.
function compare(page, first, later) {
  return page.evaluate((first, later) => {
    const out = {};
    for (const [name, a] of Object.entries(window.popupReads[first])) {
      const b = window.popupReads[later][name];
      let differing = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (Math.max(...[0, 1, 2].map((c) => Math.abs(a[i + c] - b[i + c]))) > 8) ++differing;
      }
      const colours = new Set();
      for (let i = 0; i < b.length && colours.size < 100; i += 4) colours.add((b[i] << 16) | (b[i + 1] << 8) | b[i + 2]);
      out[name] = { differing: differing / (a.length / 4), colours: colours.size };
    }
    return out;
  }, first, later);
}

// Opens a popup with `open` (which taps, or just waits) and checks that its first frame
// already shows what a frame with every picture in shows.
async function checkPopup(page, { name, picture, names, open }) {
  const first = capture(page, { key: `${name} first`, picture, names, png: true });
  await open();
  const { t, png } = await first;
  writeFileSync(join(shots, `${name}_first_frame.png`), Buffer.from(png.replace(/^data:image\/png;base64,/, ''), 'base64'));
  await page.waitForFunction(() => hiddenTenPictures.pending === 0, { timeout: 30_000 });
  await capture(page, { key: `${name} later`, picture, names, since: t + 0.5 });
  const result = await compare(page, `${name} first`, `${name} later`);
  for (const [node, { differing, colours }] of Object.entries(result)) {
    assert.ok(colours > 10, `${name}: ${node} shows a picture in the later frame (${colours} colours)`);
    assert.ok(differing < 0.001,
      `${name}: ${node} in the popup's first frame (t ${t}) is what it is once every picture is in ` +
      `(${(differing * 100).toFixed(1)} % of its pixels differ)`);
  }
}

const slowDown = (page) => page.cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });

async function throttledLevel() {
  const page = await openPage(web.browser, 'phone');
  await slowDown(page);
  await page.goto(gameUrl(web.site, { level: 1 }));
  return page;
}

test('the pause popup as soon as the level is in, then the completion popup: each drawn whole from its first frame', async () => {
  const page = await throttledLevel();
  // Tapped as soon as the level's pictures are in (a tenth of a second or two after its
  // start here; ?level starts it without the fade that otherwise keeps touches off).
  let s = await waitForState(page, (x) => x.scene === 'LevelScreen_1' && !x.transition,
    { timeout: 60_000, what: 'level 1 taking touches' });
  await page.waitForFunction(() => hiddenTenPictures.pending === 0, { polling: 'raf', timeout: 30_000 });
  await checkPopup(page, {
    name: 'pause', picture: 'Pause_po.png', names: ['popupBackground', 'pauseTitle', 'popupFirstItem'],
    open: () => tapNode(page, s, 'pauseButton'),
  });
  s = await waitForState(page, (x) => x.layer.touchListenerPaused, { what: 'the pause popup' });
  await tapNode(page, s, 'popupFirstItem');

  s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]', (x) => !x.layer.touchListenerPaused);
  for (let k = 0; k < 5; ++k) await tapNode(page, s, `objectSprites[${k}]`);
  s = await waitForState(page, (x) => x.layer.groupFound === 1000, { what: 'the second group' });
  await checkPopup(page, {
    name: 'completed', picture: 'Levle-Completed_po.png', names: ['popupBackground', 'popupTitle', 'continueItem'],
    open: async () => { for (let k = 5; k < 10; ++k) await tapNode(page, s, `objectSprites[${k}]`); },
  });
  await page.browserContext().close();
});

test('the game-over popup drawn whole from its first frame', async () => {
  // The countdown runs out at 60 s of play; the popup opens a second later. The CPU is
  // slowed for the popup's opening only: the level's start under a slowed CPU is the
  // test above, and a slowed start on a two-core machine costs this one half a minute.
  const page = await openPage(web.browser, 'phone');
  await page.goto(gameUrl(web.site, { level: 1 }));
  await waitForState(page, (x) => x.scene === 'LevelScreen_1' && x.layer.secondsLeft <= 5,
    { timeout: 120_000, what: 'the countdown nearly out' });
  await slowDown(page);
  await waitForState(page, (x) => x.layer.secondsLeft <= 2, { timeout: 30_000, what: 'the countdown nearly out' });
  await checkPopup(page, {
    name: 'game_over', picture: 'Game-Over_po.png', names: ['popupBackground', 'popupTitle', 'popupSecondItem'],
    open: async () => {},
  });
  await page.browserContext().close();
});
