// The browser's level opening for the benchmark: the main-thread time of every frame
// from the level select through a level's opening (the tap, the fade, the level's
// first frames), at CPU 4x, against the 99th-percentile frame of the same run. A
// frame's time is its animation-frame callback (the game's step and drawing) and the
// picture uploads that came in since the frame before (the pixels arriving from the
// decoding workers, outside any frame callback).
import { openPage } from './browser.mjs';
import { gameUrl, settled, tapNode } from './game.mjs';

function installFrameClock() {
  const times = []; // one a frame: the time of its callbacks and of the uploads since the last
  let lastFrame = -1, between = 0, inFrame = false;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => raf((t) => {
    if (t !== lastFrame) { times.push(between); between = 0; lastFrame = t; }
    const start = performance.now();
    inFrame = true;
    try { f(t); } finally { inFrame = false; times[times.length - 1] += performance.now() - start; }
  });
  const gl = WebGLRenderingContext.prototype;
  for (const name of ['texImage2D', 'texSubImage2D']) {
    const f = gl[name];
    gl[name] = function (...a) {
      const start = performance.now();
      try { return f.apply(this, a); } finally { if (!inFrame) between += performance.now() - start; }
    };
  }
  window.frameClock = { times, mark: () => times.length };
}

// Levels 1..`levels` (at most 5, the level select's first page), each opened from the
// level select of a fresh page once every file is in (so what counts is the opening,
// not the network): { worst, p99, ratio, each: the worst frame of each opening }.
export async function levelOpenings(browser, server, { cpu = 4, levels = 3 } = {}) {
  const times = [];
  const each = [];
  for (let level = 1; level <= levels; ++level) {
    const page = await openPage(browser, 'phone');
    await page.goto(gameUrl(server));
    await tapNode(page, await settled(page, 'HelloWorld', 'playButton'), 'playButton');
    await page.waitForFunction(() => window.hiddenTen.loadedGroups().includes('levels'), { timeout: 120_000 });
    const s = await settled(page, 'Level_Screen', `levelButtons[${level - 1}]`, (x) => x.layer.currentPage === 1);
    await page.evaluate(installFrameClock);
    await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
    const wait = (n) => page.evaluate((n) => new Promise((r) => { let k = 0; const f = () => (++k < n ? requestAnimationFrame(f) : r()); requestAnimationFrame(f); }), n);
    await wait(60);
    const from = await page.evaluate(() => window.frameClock.mark());
    await tapNode(page, s, `levelButtons[${level - 1}]`);
    await settled(page, `LevelScreen_${level}`, 'thumbSprites[4]');
    await wait(30);
    const mine = await page.evaluate(() => window.frameClock.times);
    await page.browserContext().close();
    each.push(Math.max(...mine.slice(from)));
    times.push(...mine);
  }
  const sorted = [...times].sort((a, b) => a - b);
  const p99 = sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.99))];
  const worst = Math.max(...each);
  return { worst, p99, ratio: worst / p99, each, frames: times.length };
}
