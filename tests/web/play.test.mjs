// The game played in Chromium by touch, on a phone in landscape (844 x 390 at device
// scale 3) and a tablet (1024 x 768 at scale 2): every tap is a CDP touch event at the
// point where the page draws the node. Screenshots of each stage go to the output folder.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { writeFileSync } from 'node:fs';
import { DEVICES, openPage, touch } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import {
  gameScreenshot, gameUrl, nextFrame, node, screenPoint, scriptEnd, settled, state, tapNode, traceLines, waitForScene,
  waitForState,
} from './lib/game.mjs';
import { outDir } from './lib/paths.mjs';

// The countdown of 60 seconds runs out; one second later the popup opens.
const GAME_OVER = 'wait 61.5\nstate\nscreenshot game_over.png\nquit\n';

const web = withSite({ extra: { '/scripts/game_over.txt': GAME_OVER } });

const visible = (s, picture) => s.nodes.some((n) => n.picture === picture && n.visible && n.scale[0] > 0 && n.opacity > 0);

for (const device of ['phone', 'tablet']) {
  describe(`on a ${device} (${DEVICES[device].width} x ${DEVICES[device].height} at scale ${DEVICES[device].deviceScaleFactor})`, () => {
    let page;
    const shots = outDir('play', device);
    const shot = (name) => gameScreenshot(page, join(shots, `${name}.png`));
    before(async () => { page = await openPage(web.browser, device); });
    after(async () => { await page?.close(); });

    test('title, both level-select pages, level 1 by touch to its completion popup, continue', async () => {
      await page.goto(gameUrl(web.site));
      let s = await waitForScene(page, 'HelloWorld');
      const canvas = await page.evaluate(() => {
        const c = document.querySelector('canvas');
        return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
      });
      const d = DEVICES[device];
      assert.deepEqual(canvas, { w: d.width * d.deviceScaleFactor, h: d.height * d.deviceScaleFactor, cssW: d.width, cssH: d.height },
        'the canvas fills the screen at the device pixel ratio');
      s = await settled(page, 'HelloWorld', 'playButton');
      await shot('1_title');

      await tapNode(page, s, 'playButton');
      s = await waitForScene(page, 'Level_Screen', (x) => x.layer.currentPage === 1);
      s = await settled(page, 'Level_Screen', 'levelButtons[0]');
      await shot('2_level_select_page1');

      await tapNode(page, s, 'pageNextButton');
      await waitForScene(page, 'Level_Screen', (x) => x.layer.currentPage === 2);
      s = await settled(page, 'Level_Screen', 'levelButtons[5]');
      assert.ok(node(s, 'levelButtons[5]').box[0] > 0, 'page 2 shows levels 6 to 10');
      await shot('3_level_select_page2');

      await tapNode(page, s, 'pageBackButton');
      await waitForScene(page, 'Level_Screen', (x) => x.layer.currentPage === 1);
      s = await settled(page, 'Level_Screen', 'levelButtons[0]');
      await tapNode(page, s, 'levelButtons[0]');
      s = await waitForScene(page, 'LevelScreen_1');
      s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
      await shot('4_level1');

      for (let k = 0; k < 5; ++k) await tapNode(page, s, `objectSprites[${k}]`);
      s = await waitForScene(page, 'LevelScreen_1', (x) => x.layer.groupFound === 1000);
      assert.equal(s.layer.score, 50);
      s = await settled(page, 'LevelScreen_1', 'thumbSprites[9]');
      await shot('5_second_group');
      for (let k = 5; k < 10; ++k) await tapNode(page, s, `objectSprites[${k}]`);
      s = await waitForScene(page, 'LevelScreen_1', (x) => visible(x, 'Levle-Completed_po.png'));
      assert.equal(s.layer.score, 100);
      assert.deepEqual(s.layer.objectState, Array(10).fill(101));
      await shot('6_completed_popup');

      await tapNode(page, s, 'continueItem');
      await waitForScene(page, 'Level_Screen');
    });

    test('the hint marks an object; pause freezes the countdown under its popup; sound off and on', async () => {
      await page.goto(gameUrl(web.site, { level: 2 }));
      let s = await settled(page, 'LevelScreen_2', 'thumbSprites[4]');
      await tapNode(page, s, 'hintEyeIdle');
      s = await waitForScene(page, 'LevelScreen_2', (x) => node(x, 'hintEyeFrames').visible);
      assert.ok(node(s, 'hintEyeIdle').box[0] > 1024, 'the idle eye leaves the screen during the recharge');
      const first = node(s, 'objectSprites[0]').position;
      assert.ok(s.nodes.some((n) => n.particles && n.position[0] === first[0] && n.position[1] === first[1]),
        'a particle effect marks the first object not yet found');
      await shot('7_hint');

      await tapNode(page, s, 'pauseButton');
      s = await waitForScene(page, 'LevelScreen_2', (x) => x.directorPaused && visible(x, 'Pause_po.png'));
      const frozen = s.layer.secondsLeft;
      await shot('8_paused');
      // the countdown stands still for a second and more of real frames
      const t0 = s.t;
      s = await waitForState(page, (x) => x.t > t0 + 1.2);
      assert.equal(s.layer.secondsLeft, frozen);
      await tapNode(page, s, 'popupFirstItem');
      s = await waitForScene(page, 'LevelScreen_2', (x) => !x.directorPaused && !x.layer.touchListenerPaused);

      await tapNode(page, s, 'soundButton');
      s = await waitForScene(page, 'LevelScreen_2', (x) => x.globals.MUSIC === 0);
      assert.equal(node(s, 'soundButton').picture, 'sound_off_btn.png');
      await shot('9_sound_off');
      await tapNode(page, s, 'soundButton');
      await waitForScene(page, 'LevelScreen_2', (x) => x.globals.MUSIC === 1);
    });

    test('hiding the page sends the game to the background inside the callback; showing it brings it back', async () => {
      await page.goto(gameUrl(web.site, { level: 3, trace: true }));
      const s = await settled(page, 'LevelScreen_3', 'thumbSprites[4]');
      const mark = (await traceLines(page)).length;
      // What the home button or another app does: the window goes away, the page is hidden.
      const { windowId } = await page.cdp.send('Browser.getWindowForTarget');
      await page.cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
      await page.waitForFunction(() => document.hidden, { polling: 50 });
      // A hidden page gets no animation frames: the pause must already be there.
      const hidden = (await traceLines(page)).slice(mark);
      assert.ok(hidden.some((l) => l.includes('"event":"sound","op":"pauseAll"')), 'effects paused when hidden');
      assert.ok(hidden.some((l) => l.includes('"event":"music","op":"pause"')), 'music paused when hidden');
      await page.cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
      await page.waitForFunction(() => !document.hidden, { polling: 50 });
      const shown = (await traceLines(page)).slice(mark);
      assert.ok(shown.some((l) => l.includes('"event":"sound","op":"resumeAll"')), 'effects resumed when shown');
      assert.ok(shown.some((l) => l.includes('"event":"music","op":"resume"')), 'music resumed when shown');
      await waitForScene(page, 'LevelScreen_3', (x) => x.layer.secondsLeft < s.layer.secondsLeft);
    });

    // The default host leaves the game on the title's back key (wait.test.mjs); a page
    // that embeds the game may decide otherwise with a host object of its own, as here.
    test('the back key: Escape and the history back gesture reach the title\'s host, and a host that stays keeps the page', async () => {
      await page.goto(gameUrl(web.site, { trace: true }));
      await settled(page, 'HelloWorld', 'playButton');
      await page.evaluate(() => { window.hiddenTenHost.BackButtonClicked = () => {}; });
      const backCalls = async () => (await traceLines(page)).filter((l) => l.includes('"method":"BackButtonClicked"')).length;
      await page.keyboard.press('Escape');
      await waitForState(page, () => true);
      await page.waitForFunction(() => hiddenTen.trace().some((l) => l.includes('BackButtonClicked')), { polling: 50 });
      assert.equal(await backCalls(), 1, 'Escape is the back key: the title calls the host once');
      const url = page.url();
      await page.evaluate(() => history.back());
      await page.waitForFunction(() => hiddenTen.trace().filter((l) => l.includes('BackButtonClicked')).length === 2,
        { polling: 50, timeout: 10_000 });
      await nextFrame(page);
      assert.equal(page.url(), url, 'the back gesture does not leave the page');
      await page.evaluate(() => history.back());
      await page.waitForFunction(() => hiddenTen.trace().filter((l) => l.includes('BackButtonClicked')).length === 3,
        { polling: 50, timeout: 10_000 });
      assert.equal((await state(page)).scene, 'HelloWorld');
    });

    test('in portrait a "turn your device" overlay covers the stopped game; turning back resumes it', async () => {
      await page.goto(gameUrl(web.site, { level: 4, trace: true }));
      const s = await settled(page, 'LevelScreen_4', 'thumbSprites[4]');
      const mark = (await traceLines(page)).length;
      const d = DEVICES[device];
      await page.setViewport({ ...d, width: d.height, height: d.width, isLandscape: false });
      const text = await page.waitForFunction(() => {
        const o = document.getElementById('turn');
        return o && getComputedStyle(o).display !== 'none' && o.offsetWidth > 0 ? o.textContent.trim() : null;
      }, { polling: 50, timeout: 10_000 }).then((h) => h.jsonValue());
      assert.match(text, /turn your device/i);
      await page.waitForFunction(() => hiddenTen.trace().some((l) => l.includes('"event":"music","op":"pause"')),
        { polling: 50, timeout: 10_000 });
      await page.screenshot({ path: join(shots, '10_portrait.png') });
      await page.setViewport(d);
      await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none', { polling: 50 });
      const back = await waitForScene(page, 'LevelScreen_4', (x) => x.layer.secondsLeft < s.layer.secondsLeft);
      assert.ok((await traceLines(page)).slice(mark).some((l) => l.includes('"event":"music","op":"resume"')));
      assert.equal(back.scene, 'LevelScreen_4');
    });
  });
}

test('two fingers at once on the phone: each is a touch of its own and finds its object', async () => {
  const page = await openPage(web.browser, 'phone');
  await page.goto(gameUrl(web.site, { level: 1, trace: true }));
  let s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  const centre = (name) => {
    const b = node(s, name).box;
    return screenPoint(page, b[0] + b[2] / 2, b[1] + b[3] / 2);
  };
  const one = { ...(await centre('objectSprites[0]')), id: 7 };
  const two = { ...(await centre('objectSprites[1]')), id: 9 };
  const mark = (await traceLines(page)).length;
  // finger 7 down, finger 9 down beside it, 9 up, then 7 up
  await touch(page, 'touchStart', [one]);
  await nextFrame(page);
  await touch(page, 'touchStart', [one, two]);
  await nextFrame(page);
  await touch(page, 'touchEnd', [two]);
  await nextFrame(page);
  await touch(page, 'touchEnd', []);
  s = await waitForState(page, (x) => x.layer.score === 20);
  assert.deepEqual(s.layer.objectState.slice(0, 3), [101, 101, 100]);
  await page.waitForFunction((m) => hiddenTen.trace().slice(m).filter((l) => l.includes('"phase":"ended"')).length === 2,
    { polling: 50, timeout: 10_000 }, mark);
  // which finger each traced phase belongs to, by its window pixel (CSS pixel x 3)
  const finger = (e) => [one, two].find((f) => Math.abs(f.x * 3 - e.x) <= 3 && Math.abs(f.y * 3 - e.y) <= 3)?.id;
  const phases = (await traceLines(page)).slice(mark).filter((l) => l.includes('"event":"touch"'))
    .map((l) => JSON.parse(l)).map((e) => `${e.phase} ${finger(e)}`);
  assert.deepEqual(phases, ['began 7', 'began 9', 'ended 9', 'ended 7']);
  await page.close();
});

test('?shape=keep on the 19.5:9 phone: the design undistorted between the backdrop\'s sides, and touches still find the objects', async () => {
  const page = await openPage(web.browser, 'phone');
  await page.goto(gameUrl(web.site, { level: 1, shape: 'keep' }));
  let s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  assert.deepEqual(node(s, 'backgroundSprite').box, [0, 0, 1024, 768], 'the background is not stretched');
  for (let k = 0; k < 5; ++k) await tapNode(page, s, `objectSprites[${k}]`);
  s = await settled(page, 'LevelScreen_1', 'thumbSprites[9]', (x) => x.layer.groupFound === 1000);
  for (let k = 5; k < 10; ++k) await tapNode(page, s, `objectSprites[${k}]`);
  s = await waitForScene(page, 'LevelScreen_1', (x) => visible(x, 'Levle-Completed_po.png'));
  assert.equal(s.layer.score, 100, 'ten finds, no miss');
  const file = join(outDir('play', 'phone'), '12_shape_keep.png');
  await gameScreenshot(page, file);
  // the bars: the frame's left and right edges show the level's backdrop going on
  const pixels = await page.evaluate(async () => {
    const img = await createImageBitmap(await (await fetch(await hiddenTen.screenshot())).blob());
    const c = new OffscreenCanvas(img.width, img.height).getContext('2d');
    c.drawImage(img, 0, 0);
    const at = (x) => Array.from(c.getImageData(x, img.height / 2, 1, 1).data.slice(0, 3));
    return [at(5), at(img.width / 2), at(img.width - 5)];
  });
  assert.notDeepEqual(pixels[0], [0, 0, 0]);
  assert.notDeepEqual(pixels[2], [0, 0, 0]);
  assert.notDeepEqual(pixels[1], [0, 0, 0]);
  await page.close();
});

test('a game over on the phone: the countdown runs out and the popup opens (a script on virtual time)', async () => {
  const page = await openPage(web.browser, 'phone');
  const d = DEVICES.phone;
  // The phone's CSS size: the run is 3,690 frames drawn in software, and what it proves
  // (the countdown, the popup, the saved screenshot) does not depend on device pixels.
  await page.goto(gameUrl(web.site, { script: '/scripts/game_over.txt', level: 2, size: `${d.width}x${d.height}` }));
  const lines = await scriptEnd(page);
  const last = JSON.parse(lines.filter((l) => l.includes('"event":"state"')).at(-1));
  assert.equal(last.scene, 'LevelScreen_2');
  assert.equal(last.layer.secondsLeft, 0);
  assert.ok(visible(last, 'Game-Over_po.png'), 'the game-over popup is open');
  const png = await page.evaluate(() => Array.from(hiddenTen.file('/game_over.png') || []));
  assert.ok(png.length > 0, 'the script saved its screenshot');
  writeFileSync(join(outDir('play', 'phone'), '11_game_over.png'), Buffer.from(png));
  await page.close();
});
