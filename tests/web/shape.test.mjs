// The page's shape switch and the kept shape on a phone (844 x 390 at scale 3, 19.5:9)
// and a tablet (1024 x 768, 4:3): the switch shows on the title and the level select
// with buttons a finger meets (44 CSS px) and readable text, never over the portrait
// cover, keeps its choice in
// localStorage for the next visit, and a ?shape= or a script goes before it; in the
// kept shape the level's backdrop goes on in the bars, undistorted. Screenshots of both
// shapes on both screens go to the output folder.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { DEVICES } from './lib/browser.mjs';
import { gameScreenshot, gameUrl, nextFrame, node, scriptEnd, settled, tapNode } from './lib/game.mjs';
import { outDir } from './lib/paths.mjs';

const web = withSite({ extra: { '/scripts/state.txt': 'frames 2\nstate\nquit\n' } });

const switchShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('shape')).display !== 'none');
const pressed = (page) => page.evaluate(() => document.querySelector('#shape [aria-pressed="true"]').dataset.shape);
// Each button's box in CSS px and its type size, and what the page shows at its middle.
const switchButtons = (page) => page.evaluate(() => [...document.querySelectorAll('#shape button')].map((b) => {
  const r = b.getBoundingClientRect();
  const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
  return { width: r.width, height: r.height, font: parseFloat(getComputedStyle(b).fontSize), onTop: top === b };
}));

// The colours at the left edge, the middle and the right edge of the frame's middle row.
async function edgePixels(page) {
  return page.evaluate(async () => {
    const img = await createImageBitmap(await (await fetch(await hiddenTen.screenshot())).blob());
    const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
    c.drawImage(img, 0, 0);
    const at = (x) => Array.from(c.getImageData(x, img.height / 2, 1, 1).data.slice(0, 3));
    return [at(5), at(img.width / 2), at(img.width - 5)];
  });
}

// The edge pixels once both bars show something other than black: the sides' pixels
// come from a decoding worker some frames after their files are in (on a loaded
// two-core machine, many frames). Gives up after 20 s with what it last saw.
async function edgePixelsOnceFilled(page) {
  const black = (p) => p.every((v) => v === 0);
  const until = Date.now() + 20_000;
  for (;;) {
    await nextFrame(page);
    const edges = await edgePixels(page);
    if ((!black(edges[0]) && !black(edges[2])) || Date.now() > until) return edges;
  }
}

test('the shape switch on the phone: on the title and the level select, finger-sized, not over the portrait cover, remembered, and the kept shape fills the screen', async () => {
  const page = await openPage(web.browser, 'phone');
  const shots = outDir('shape', 'phone');
  await page.goto(gameUrl(web.site));
  let s = await settled(page, 'HelloWorld', 'playButton');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('shape')).display !== 'none',
    { polling: 100, timeout: 5_000 });
  assert.equal(await pressed(page), 'stretch', 'the game\'s own default');
  for (const b of await switchButtons(page)) {
    assert.ok(b.width >= 44 && b.height >= 44, `a button a finger meets: ${b.width} x ${b.height}`);
    assert.ok(b.font >= 16, `readable text: ${b.font} px`);
    assert.ok(b.onTop, 'nothing over the button');
  }
  // In portrait the "turn your device" cover is up, and the switch is not over it.
  await page.setViewport({ ...DEVICES.phone, width: 390, height: 844, isLandscape: false });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('shape')).display === 'none',
    { polling: 100, timeout: 5_000 });
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display), 'flex');
  await page.setViewport(DEVICES.phone);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('shape')).display !== 'none',
    { polling: 100, timeout: 5_000 });
  s = await settled(page, 'HelloWorld', 'playButton');
  assert.ok(node(s, 'backgroundSprite').box[2] > 1600, 'stretched to the 19.5:9 screen');
  await gameScreenshot(page, join(shots, '1_title_stretch.png'));

  await Promise.all([page.waitForNavigation(), page.tap('#shape button[data-shape="keep"]')]);
  assert.equal(new URL(page.url()).searchParams.get('shape'), null, 'the address stays clean');
  assert.equal(await page.evaluate(() => localStorage.getItem('hidden-ten.shape')), 'keep');
  s = await settled(page, 'HelloWorld', 'playButton');
  assert.deepEqual(node(s, 'backgroundSprite').box, [0, 0, 1024, 768], 'the design undistorted');
  // The sides come in after the title's files: the bars are black until then.
  await page.waitForFunction(() => hiddenTen.loadedGroups().includes('sides'), { polling: 100, timeout: 30_000 });
  const title = await edgePixelsOnceFilled(page);
  assert.notDeepEqual(title[0], [0, 0, 0], 'the left bar shows the title\'s room');
  assert.notDeepEqual(title[2], [0, 0, 0], 'the right bar shows the title\'s room');
  await gameScreenshot(page, join(shots, '2_title_keep.png'));
  await page.screenshot({ path: join(shots, '2_page_title_keep.png') });  // with the switch

  // The level select offers it too.
  await tapNode(page, s, 'playButton');
  await settled(page, 'Level_Screen', 'levelButtons[0]');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('shape')).display !== 'none',
    { polling: 100, timeout: 5_000 });
  assert.equal(await pressed(page), 'keep');
  await page.screenshot({ path: join(shots, '2_page_level_select_keep.png') });

  // The next visit keeps the choice; a level has no switch over its picture.
  await page.goto(gameUrl(web.site, { level: 1 }));
  s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  assert.deepEqual(node(s, 'backgroundSprite').box, [0, 0, 1024, 768]);
  assert.equal(await switchShown(page), false);
  await page.waitForFunction(() => hiddenTen.loadedGroups().includes('levels'), { polling: 100, timeout: 60_000 });
  const level = await edgePixelsOnceFilled(page);
  assert.notDeepEqual(level[0], [0, 0, 0], 'the left bar shows the kitchen');
  assert.notDeepEqual(level[2], [0, 0, 0], 'the right bar shows the kitchen');
  await gameScreenshot(page, join(shots, '3_level1_keep.png'));
  await page.screenshot({ path: join(shots, '3_page_level1_keep.png') });

  // An address's ?shape= goes before the stored choice, and a script ignores it.
  await page.goto(gameUrl(web.site, { level: 1, shape: 'stretch' }));
  s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  assert.ok(node(s, 'backgroundSprite').box[2] > 1600);
  await gameScreenshot(page, join(shots, '4_level1_stretch.png'));
  await page.goto(gameUrl(web.site, { script: '/scripts/state.txt', size: '1560x720' }));
  const lines = await scriptEnd(page);
  const scripted = JSON.parse(lines.find((l) => l.includes('"event":"state"')));
  assert.equal(node(scripted, 'backgroundSprite').box[2], 1664, 'a script runs in the default shape');
  await page.close();
});

test('the tablet (4:3): both shapes show the design as it is', async () => {
  const page = await openPage(web.browser, 'tablet');
  const shots = outDir('shape', 'tablet');
  for (const shape of ['stretch', 'keep']) {
    await page.goto(gameUrl(web.site, { level: 1, shape }));
    const s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
    assert.deepEqual(node(s, 'backgroundSprite').box, [0, 0, 1024, 768], shape);
    await gameScreenshot(page, join(shots, `level1_${shape}.png`));
  }
  await page.close();
});
