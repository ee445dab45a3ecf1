// Recordings across the two builds: a game played by CDP touches on a phone with ?record
// replays in the desktop program (headless) with the same trace, line by line, state lines
// included; that recording, and one the desktop program made, replay in the browser through
// ?script= with the same trace again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { DEVICES, openPage, touch } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, nextFrame, scriptEnd, settled, tapNode, waitForScene } from './lib/game.mjs';
import { DESKTOP, SCRIPTS, outDir } from './lib/paths.mjs';

const web = withSite();

const linesOf = (text) => text.split('\n').filter(Boolean);

function assertSameLines(actual, expected, what, dir) {
  assert.ok(expected.some((l) => l.includes('"event":"state"')), `${what}: the expected trace has state lines`);
  const n = Math.min(actual.length, expected.length);
  for (let i = 0; i < n; ++i) assert.equal(actual[i], expected[i], `${what}: line ${i + 1} differs (files in ${dir})`);
  assert.equal(actual.length, expected.length, `${what}: line counts differ (files in ${dir})`);
}

function desktopReplay(recordingFile, dir, name) {
  const trace = join(dir, `${name}.jsonl`);
  execFileSync(DESKTOP, ['--headless', '--trace', trace, '--script', recordingFile], { cwd: dir, stdio: 'pipe' });
  return linesOf(readFileSync(trace, 'utf8'));
}

// The recording served to a fresh page with ?script=; the trace of its run.
async function browserReplay(text, name) {
  const path = `/recordings/${name}.txt`;
  web.site.override(path, text);
  const page = await openPage(web.browser, 'desktop');
  await page.goto(gameUrl(web.site, { script: path }));
  const lines = await scriptEnd(page);
  await page.close();
  return lines;
}

test('a game recorded on a phone by touch replays on the desktop and in the browser with the same trace', async () => {
  const dir = outDir('record', 'phone');
  const page = await openPage(web.browser, 'phone');
  await page.goto(gameUrl(web.site, { record: true, trace: true }));
  let s = await settled(page, 'HelloWorld', 'playButton');
  assert.ok(await page.$eval('#recording', (e) => getComputedStyle(e).display !== 'none'), 'the page offers the recording');
  await tapNode(page, s, 'playButton');
  s = await settled(page, 'Level_Screen', 'levelButtons[0]');
  await tapNode(page, s, 'levelButtons[0]');
  s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  for (const k of [0, 1]) await tapNode(page, s, `objectSprites[${k}]`);
  await page.evaluate(() => window.hiddenTen.recordState());
  // hidden and shown, turned upright and back: background, foreground and resizes
  await page.evaluate(() => window.hiddenTen.setHidden(true));
  await page.evaluate(() => window.hiddenTen.setHidden(false));
  const d = DEVICES.phone;
  await page.setViewport({ ...d, width: d.height, height: d.width, isLandscape: false });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display !== 'none', { polling: 50 });
  // behind the overlay the paused game is drawn, not a black canvas
  const brightness = await page.evaluate(async () => {
    const image = new Image();
    image.src = await window.hiddenTen.screenshot();
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    let sum = 0;
    for (let i = 0; i < px.length; i += 4) sum += px[i] + px[i + 1] + px[i + 2];
    return sum / (px.length / 4) / 3;
  });
  assert.ok(brightness > 20, `the paused game is drawn behind the overlay (mean brightness ${brightness.toFixed(1)})`);
  await page.screenshot({ path: join(dir, 'portrait.png') });
  await page.setViewport(DEVICES.phone);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'none', { polling: 50 });
  s = await waitForScene(page, 'LevelScreen_1', (x) => x.layer.objectState?.[0] === 101);
  await tapNode(page, s, 'objectSprites[2]');
  await waitForScene(page, 'LevelScreen_1', (x) => x.layer.objectState?.[2] === 101);
  // the recording and the trace read in one go, with no frame between them
  const { recording, trace } = await page.evaluate(() => {
    window.hiddenTen.recordState();
    return { recording: window.hiddenTen.recording(), trace: window.hiddenTen.trace() };
  });
  // the page's link saves the same text
  const saved = await page.$eval('#recording', async (a) => {
    a.click();
    return (await fetch(a.href)).text();
  });
  assert.ok(saved.startsWith(recording), 'the save link gives the recording');
  await page.close();
  const file = join(dir, 'recording.txt');
  writeFileSync(file, recording);
  writeFileSync(join(dir, 'browser.jsonl'), trace.join('\n') + '\n');

  assert.match(recording, new RegExp(`^# hidden-ten recording, version [^:]+: --size ${d.width * d.deviceScaleFactor}x${d.height * d.deviceScaleFactor} --shape stretch\n`));
  for (const command of ['down ', 'up ', 'background', 'foreground', 'resize ', 'state'])
    assert.ok(recording.includes(`\n${command}`), `the recording has a ${command.trim()} line`);

  assertSameLines(desktopReplay(file, dir, 'desktop'), trace, 'desktop replay of the browser recording', dir);
  writeFileSync(join(dir, 'replayed.jsonl'), '');
  const replayed = await browserReplay(recording, 'phone');
  writeFileSync(join(dir, 'replayed.jsonl'), replayed.join('\n') + '\n');
  assertSameLines(replayed, trace, 'browser replay of the browser recording', dir);
});

test('a level opened by ?level with ?shape=keep, recorded with a drag and two fingers, replays on the desktop', async () => {
  const dir = outDir('record', 'level');
  const page = await openPage(web.browser, 'phone');
  await page.goto(gameUrl(web.site, { record: true, trace: true, level: 3, shape: 'keep' }));
  await settled(page, 'LevelScreen_3', 'thumbSprites[4]');
  await touch(page, 'touchStart', [{ x: 400, y: 200 }]);
  await nextFrame(page);
  await touch(page, 'touchMove', [{ x: 430, y: 215 }]);
  await nextFrame(page);
  await touch(page, 'touchEnd', []);
  await touch(page, 'touchStart', [{ x: 300, y: 150, id: 0 }, { x: 600, y: 250, id: 1 }]);
  await nextFrame(page);
  await touch(page, 'touchEnd', []);
  await nextFrame(page);
  const { recording, trace } = await page.evaluate(() => {
    window.hiddenTen.recordState();
    return { recording: window.hiddenTen.recording(), trace: window.hiddenTen.trace() };
  });
  await page.close();
  const file = join(dir, 'recording.txt');
  writeFileSync(file, recording);
  writeFileSync(join(dir, 'browser.jsonl'), trace.join('\n') + '\n');
  assert.match(recording, /^# hidden-ten recording, version [^:]+: --size 2532x1170 --level 3 --shape keep\n/);
  assert.ok(recording.includes('\nmove '), 'the recording has the drag');
  assertSameLines(desktopReplay(file, dir, 'desktop'), trace, 'desktop replay of the level recording', dir);
});

test('a desktop recording of a level on the real clock (its header names the size, level and shape) replays in the browser', async () => {
  const dir = outDir('record', 'desktop');
  const file = join(dir, 'recording.txt');
  const trace = join(dir, 'desktop.jsonl');
  // on the real clock: fixed 60 Hz steps, as many between two inputs as the clock gave
  execFileSync(DESKTOP, ['--offscreen', '--real-clock', '--size', '1280x720', '--level', '1', '--shape', 'keep',
    '--trace', trace, '--record', file, '--script', join(SCRIPTS, 'level1_complete.txt')], { cwd: dir, stdio: 'pipe' });
  const recording = readFileSync(file, 'utf8');
  assert.match(recording, /^# hidden-ten recording, version [^:]+: --size 1280x720 --level 1 --shape keep\n/);
  assert.doesNotMatch(recording, /\nstep \d+/, 'the real clock advances by fixed 60 Hz steps');
  const replayed = await browserReplay(recording, 'desktop');
  writeFileSync(join(dir, 'browser.jsonl'), replayed.join('\n') + '\n');
  assertSameLines(replayed, linesOf(readFileSync(trace, 'utf8')), 'browser replay of the desktop recording', dir);
});
