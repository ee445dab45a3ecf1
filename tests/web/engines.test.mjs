// The journey in three engines, Chromium, WebKit and Firefox, each on frames run on the
// test's command (clock in lib/engines.mjs), so each engine draws the same frames: the
// title, PLAY (the first click, which unlocks the audio), the level select, level 1, a
// find, a miss, the hint, pause and the completion popup. Each screen, as the game drew
// it, is compared with Chromium's of the same frame, within a tolerance that a black
// screen fails; the run is recorded (?record) and its trace equals the desktop program's
// replay of the recording, line by line. In WebKit, the title music's copy on the site also
// decodes to as many frames as the original.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { ENGINES, clockedPage, missing, until } from './lib/engines.mjs';
import { readPng, offShare, plain } from './lib/png.mjs';
import { DESKTOP, REPO, SITE, outDir, served } from './lib/paths.mjs';
import { SiteServer } from './lib/server.mjs';

const WIDTH = 1024, HEIGHT = 768;
// A screen differs from Chromium's by at most this share of pixels off by more than 40
// of 255 on a channel (software rasterisers round edges and filtering differently); a
// black screen is off on nearly all of them.
const TOLERANCE = 0.01;
// Whether the engine has an audio output on this machine (see the unlock check).
const AUDIO_OUTPUT = { chromium: true, webkit: true, firefox: false };
const GROUPS = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8')).groups.length;

let site;
const reference = new Map(); // screen name -> Chromium's picture
before(async () => {
  const original = readFileSync(join(REPO, 'assets', 'news_intro.mp3'));
  site = await new SiteServer(SITE, { extra: { ...clockedPage(SITE), '/original/news_intro.mp3': original } }).start();
});
after(() => site?.stop());


// The journey in `engine`; each screen checked against Chromium's (saved as the
// reference when it is Chromium).
async function journey(engine, dir) {
  await engine.open(site.url + 'clocked.html?record&trace');
  // every file in and the game started, before any frame runs
  const start = await until('the game to start with every file in', () => engine.evaluate((groups) => {
    const h = window.hiddenTen;
    if (!h) return null;
    if (h.status === 'error') return { error: h.error };
    // the program's main has run (the cover goes with the first frame, which the test runs)
    const begun = h.status === 'running' || (h.status === 'loading' && window.Module && window.Module.calledRun);
    return begun && h.loadedGroups().length === groups && window.hiddenTenPictures.mode !== '' ? { mode: hiddenTenPictures.mode } : null;
  }, GROUPS), 120_000);
  assert.ok(!start.error, `the page stopped: ${start.error}`);

  const frames = (n) => engine.evaluate((n) => window.testClock.run(n), n);
  const state = () => engine.evaluate(() => JSON.parse(window.hiddenTen.state()));
  // the desktop script's `tap X Y`: down, one frame, up (window pixels, y down)
  const tap = async (x, y, wait = 0) => {
    await engine.mouse('down', x, y);
    await frames(1);
    await engine.mouse('up', x, y);
    await frames(wait);
  };
  const centre = (s, name) => {
    const b = s.nodes.find((n) => n.name === name).box;
    return [b[0] + b[2] / 2, HEIGHT - (b[1] + b[3] / 2)];
  };
  const screens = [];
  const screen = async (name) => {
    const url = await engine.evaluate(async () => {
      const shot = window.hiddenTen.screenshot();
      await window.testClock.run(1);
      return shot;
    });
    const png = Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64');
    writeFileSync(join(dir, `${name}.png`), png);
    screens.push([name, readPng(png)]);
  };

  await frames(120);
  await screen('title');
  let s = await state();
  assert.equal(s.scene, 'HelloWorld');
  const locked = await engine.evaluate(() => window.hiddenTen.audio());
  await tap(...centre(s, 'playButton'), 90);
  // the first click unlocked the audio: the title music, asked for at launch, plays
  // (Firefox here has no audio device: its AudioContext stays suspended after a click,
  // in any page, so there the sounds are only decoded)
  const audio = await until('the audio to unlock', () => engine.evaluate((output) => {
    const a = window.hiddenTen.audio();
    if (!output) return a.context !== 'none' && a.decoded.includes('/assets/Button Tap.wav') ? a : null;
    return a.context === 'running' && a.music.length ? a : null;
  }, AUDIO_OUTPUT[engine.name]), 10_000).catch(() => null);
  assert.ok(audio, `the audio unlocks on the first click (before: ${JSON.stringify(locked)}, after: ` +
    `${JSON.stringify(await engine.evaluate(() => window.hiddenTen.audio()))})`);
  if (AUDIO_OUTPUT[engine.name]) assert.deepEqual(audio.music, [{ path: '/assets/news_intro.mp3', loop: true }]);
  await screen('select');
  s = await state();
  assert.equal(s.scene, 'Level_Screen');
  await tap(...centre(s, 'levelButtons[0]'), 150);
  await screen('level');
  assert.equal((await state()).scene, 'LevelScreen_1');
  // level 1's objects, hint and buttons where tests/e2e/scripts/level1_screenshots.txt has them
  await tap(293, 574, 30);
  await screen('find');
  await tap(150, 68, 30);
  await screen('miss');
  await tap(77, 712, 24);
  await screen('hint');
  await tap(892, 692, 18);
  await screen('pause');
  assert.equal((await state()).directorPaused, true);
  await tap(512, 518, 30);
  for (const [x, y] of [[616, 286], [625, 581], [607, 465], [941, 342]]) await tap(x, y);
  await frames(72);
  for (const [x, y] of [[69, 591], [437, 509], [799, 234], [80, 352], [363, 443]]) await tap(x, y);
  await frames(72);
  await screen('complete');
  assert.deepEqual((await state()).layer.objectState, Array(10).fill(101), 'every object found');

  assert.equal(await engine.evaluate(() => window.hiddenTenPictures.failed), 0, 'every picture decoded');
  const { recording, trace } = await engine.evaluate(() => {
    window.hiddenTen.recordState();
    return { recording: window.hiddenTen.recording(), trace: window.hiddenTen.trace() };
  });
  writeFileSync(join(dir, 'recording.txt'), recording);
  writeFileSync(join(dir, 'browser.jsonl'), trace.join('\n') + '\n');
  return { screens, recording, trace, mode: start.mode };
}

function desktopReplay(dir) {
  const file = join(dir, 'desktop.jsonl');
  execFileSync(DESKTOP, ['--headless', '--trace', file, '--script', join(dir, 'recording.txt')], { cwd: dir, stdio: 'pipe' });
  return readFileSync(file, 'utf8').split('\n').filter(Boolean);
}

// Skipped where an engine is not installed, except in CI (HIDDEN_TEN_BROWSER_TESTS set),
// where its absence is a failure.
for (const name of ['chromium', 'webkit', 'firefox']) {
  const gone = missing(name);
  if (gone.length && process.env.HIDDEN_TEN_BROWSER_TESTS) {
    throw new Error(`${gone.join(', ')} missing (tools/setup --web installs the browsers)`);
  }
  const skip = gone.length ? `${gone.join(', ')} missing` : false;
  test(`${name}: the journey draws Chromium's screens and gives the desktop's trace`, { skip }, async () => {
    const dir = outDir('engines', name);
    const engine = await ENGINES[name](WIDTH, HEIGHT);
    try {
      const run = await journey(engine, dir);
      const offs = [];
      for (const [screen, picture] of run.screens) {
        if (name === 'chromium') {
          // the reference itself is a drawn screen, not a black one
          assert.ok(offShare(plain(picture), picture) > 0.5, `Chromium's ${screen} is not black`);
          reference.set(screen, picture);
          continue;
        }
        const expected = reference.get(screen);
        assert.ok(expected, `Chromium's ${screen} to compare with`);
        const off = offShare(picture, expected);
        offs.push(`${screen} ${(off * 100).toFixed(2)} %`);
        assert.ok(off <= TOLERANCE, `${name}'s ${screen} against Chromium's: ${(off * 100).toFixed(2)} % of pixels off ` +
          `(at most ${TOLERANCE * 100} %; screens in ${dir})`);
      }
      console.log(`${name}: pictures decoded as '${run.mode}'; pixels off against Chromium's: ${offs.join(', ') || 'none'}`);
      const desktop = desktopReplay(dir);
      assert.ok(desktop.some((l) => l.includes('"event":"state"')), 'the desktop trace has state lines');
      const n = Math.min(desktop.length, run.trace.length);
      for (let i = 0; i < n; ++i) assert.equal(run.trace[i], desktop[i], `line ${i + 1} differs (traces in ${dir})`);
      assert.equal(run.trace.length, desktop.length, `line counts differ (traces in ${dir})`);

      if (name === 'webkit') {
        await engine.open(site.url + 'manifest.webmanifest');
        const decoded = await engine.evaluate((music) => {
          const decode = (url) => fetch(url).then((r) => r.arrayBuffer())
            .then((data) => new OfflineAudioContext(1, 1, 44100).decodeAudioData(data))
            .then((b) => [b.length, b.numberOfChannels]);
          return Promise.all([decode(music), decode('original/news_intro.mp3')]);
        }, 'assets/' + encodeURIComponent(served('news_intro.mp3')));
        assert.deepEqual(decoded[0], decoded[1], 'the title music\'s copy against the original: frames and channels');
      }
    } finally {
      await engine.close();
    }
  });
}
