// The same script gives the same trace in the browser as in the desktop program run headless,
// line by line, state lines included: the whole cycle of scenes, one whole level, and the
// title's tour (a drag and the back key); a long script and one of thousands of state
// lines, during which the page goes on answering.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, scriptEnd } from './lib/game.mjs';
import { DESKTOP, SCRIPTS, outDir } from './lib/paths.mjs';

// The whole cycle, then the level select standing for many minutes of game time: a
// script far longer than one animation frame.
const LONG_FRAMES = 30000;
const LONG = readFileSync(join(SCRIPTS, 'full_cycle.txt'), 'utf8').replace(/^quit$/m, '') +
  `tap 500 400\nframes ${LONG_FRAMES}\nstate\nquit\n`;

// Thousands of lines that run no frame between two frames: each counts against the
// animation frame's budget, so they can't hold the page in one task either.
const STATE_LINES = 4000;
const LINES = `wait 0.1\n${'state\n'.repeat(STATE_LINES)}wait 0.1\nquit\n`;

const CASES = [
  { name: 'full_cycle', script: 'full_cycle.txt' },
  { name: 'long', script: 'long.txt', text: LONG, answers: true },
  { name: 'lines', script: 'lines.txt', text: LINES, answers: true },
  { name: 'level1_complete', script: 'level1_complete.txt', level: 1 },
  // it saves a screenshot: the browser saves the frame as an offscreen run does, where a
  // headless run logs that it has no pixels
  { name: 'title_tour', script: 'title_tour.txt', mode: '--offscreen' },
];

const extra = {};
for (const c of CASES) extra[`/scripts/${c.script}`] = c.text ?? readFileSync(join(SCRIPTS, c.script));
const web = withSite({ extra });

function desktopTrace(c, dir) {
  const file = join(dir, 'desktop.jsonl');
  const script = c.text ? join(dir, c.script) : join(SCRIPTS, c.script);
  if (c.text) writeFileSync(script, c.text);
  const args = [c.mode || '--headless', '--size', '1024x768', '--trace', file, '--script', script];
  if (c.level) args.push('--level', String(c.level));
  // screenshot lines write (headless: only log) relative to the current folder
  execFileSync(DESKTOP, args, { cwd: dir, stdio: 'pipe' });
  return readFileSync(file, 'utf8').split('\n').filter(Boolean);
}

async function browserTrace(c, dir) {
  const page = await openPage(web.browser, 'desktop');
  const params = { script: `/scripts/${c.script}`, trace: true };
  if (c.level) params.level = c.level;
  await page.goto(gameUrl(web.site, params));
  if (c.answers) await answersWhileRunning(page);
  const lines = await scriptEnd(page);
  writeFileSync(join(dir, 'browser.jsonl'), lines.join('\n') + '\n');
  await page.close();
  return lines;
}

// While the script runs, the page answers (a round trip into it and back, and an
// animation frame) and its progress grows. The checks follow each other with no
// pause, so their count is the animation frames the script spans, not a wall time:
// a script that held the main thread to its end would be answered once or not at all.
async function answersWhileRunning(page) {
  await page.waitForFunction(() => window.hiddenTen && hiddenTen.scriptProgress > 0, { polling: 20, timeout: 60_000 });
  let last = 0, checks = 0;
  for (;;) {
    const { status, progress } = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(
      () => resolve({ status: hiddenTen.status, progress: hiddenTen.scriptProgress }))));
    if (status !== 'loading') break;
    assert.ok(progress >= last, 'the progress goes forward');
    last = progress;
    ++checks;
  }
  assert.ok(checks >= 5, `the page answered ${checks} times while the script ran`);
}

for (const c of CASES) {
  test(`trace: ${c.script} gives the same lines in the browser as on the desktop`, async () => {
    const dir = outDir('trace', c.name);
    const desktop = desktopTrace(c, dir);
    const web = await browserTrace(c, dir);
    assert.ok(desktop.some((l) => l.includes('"event":"state"')), 'the desktop trace has state lines');
    const n = Math.min(desktop.length, web.length);
    for (let i = 0; i < n; ++i) {
      assert.equal(web[i], desktop[i], `line ${i + 1} differs (traces in ${dir})`);
    }
    assert.equal(web.length, desktop.length, `line counts differ (traces in ${dir})`);
  });
}
