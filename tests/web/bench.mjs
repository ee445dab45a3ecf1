// The browser build's figures (a benchmark run, not a test): wasm size, what the title's
// first frame needs, first frame at 10 Mbps, 50 Mbps, on localhost and offline, frame times
// of the mid-play level scene on a phone, and memory after each of the ten levels (twice).
//   node tests/web/bench.mjs [SITE_DIR]     (default build-web/site; prints a table, writes CSV)
// BENCH_ONLY=load,frames,memory runs only those parts.
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { DEVICES, launch, openPage } from './lib/browser.mjs';
import { gameUrl, settled, tapDesign, tapNode } from './lib/game.mjs';
import { SITE, outDir } from './lib/paths.mjs';
import { SiteServer } from './lib/server.mjs';

const site = process.argv[2] || SITE;
const only = process.env.BENCH_ONLY ? process.env.BENCH_ONLY.split(',') : ['load', 'frames', 'memory'];
const rows = [];
const add = (figure, value, unit, note = '') => {
  rows.push({ figure, value, unit, note });
  console.log(`${figure}: ${value} ${unit} ${note}`);
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))]; };
const MB = (n) => (n / 1e6).toFixed(2);

// ---------------------------------------------------------------- sizes
for (const f of readdirSync(site).filter((x) => x.endsWith('.wasm'))) {
  const bytes = readFileSync(join(site, f));
  add(`${f} size`, MB(bytes.length), 'MB');
  add(`${f} gzipped (-9)`, MB(gzipSync(bytes, { level: 9 }).length), 'MB');
}
function siteBytes(dir) {
  return readdirSync(dir, { withFileTypes: true })
    .reduce((n, e) => n + (e.isDirectory() ? siteBytes(join(dir, e.name)) : statSync(join(dir, e.name)).size), 0);
}
add('whole site', MB(siteBytes(site)), 'MB');

const server = await new SiteServer(site).start();
const browser = await launch();

// ---------------------------------------------------------------- first frame
// Time from navigation to the title's first drawn frame (the first animation frame after
// main() has started), and the bytes that had come in by then (resource timing).
async function firstFrame(page, conditions) {
  if (conditions) {
    await page.cdp.send('Network.enable');
    await page.cdp.send('Network.emulateNetworkConditions', conditions);
  }
  // Watches from the document's first script on, every animation frame.
  await page.evaluateOnNewDocument(() => {
    window.firstFrame = new Promise((resolve) => {
      const check = () => {
        if (window.hiddenTen?.status !== 'running') return requestAnimationFrame(check);
        requestAnimationFrame(() => {
          const ms = performance.now();
          const nav = performance.getEntriesByType('navigation')[0];
          let bytes = nav ? nav.transferSize : 0;
          for (const r of performance.getEntriesByType('resource')) if (r.responseEnd <= ms) bytes += r.transferSize;
          resolve({ ms, bytes });
        });
      };
      requestAnimationFrame(check);
    });
  });
  await page.goto(server.url, { waitUntil: 'domcontentloaded', timeout: 120_000 });
  return page.evaluate(() => window.firstFrame);
}

const links = !only.includes('load') ? [] : [
  ['10 Mbps', { offline: false, latency: 20, downloadThroughput: 10e6 / 8, uploadThroughput: 5e6 / 8 }],
  ['50 Mbps', { offline: false, latency: 20, downloadThroughput: 50e6 / 8, uploadThroughput: 20e6 / 8 }],
  ['localhost', null],
];
for (const [name, conditions] of links) {
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const page = await openPage(browser, 'phone'); // a fresh context: cold cache, no service worker
    runs.push(await firstFrame(page, conditions));
    await page.browserContext().close();
  }
  add(`title's first frame, ${name}, cold cache`, median(runs.map((r) => r.ms)).toFixed(0), 'ms',
    `(3 runs: ${runs.map((r) => r.ms.toFixed(0)).join(', ')}; latency ${conditions ? '20 ms' : 'none'})`);
  if (name === 'localhost') add('transfer before the first frame', MB(median(runs.map((r) => r.bytes))), 'MB');
}
if (only.includes('load')) {
  // One visit installs the service worker; then the server goes away and the page reloads.
  const page = await openPage(browser, 'phone');
  await page.goto(server.url);
  await page.waitForFunction(() => navigator.serviceWorker?.controller, { timeout: 120_000 });
  await server.stop();
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    await page.goto('about:blank');
    runs.push(await firstFrame(page, null));
  }
  add("title's first frame, offline (service worker cache)", median(runs.map((r) => r.ms)).toFixed(0), 'ms',
    `(3 runs: ${runs.map((r) => r.ms.toFixed(0)).join(', ')})`);
  await page.browserContext().close();
  await server.start();
}

// ---------------------------------------------------------------- frame time, mid-play
// At device scale 3 and, for comparison, at scale 1 (a ninth of the pixels to fill).
for (const scale of only.includes('frames') ? [3, 1] : []) {
  const page = await openPage(browser, 'phone');
  await page.setViewport({ ...DEVICES.phone, deviceScaleFactor: scale });
  await page.goto(gameUrl(server, { level: 1 }));
  let s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  // As the desktop benchmark's mid-play: fifteen misses, the first group found, the second
  // group in, the hint's recharge running, star effects alive.
  for (let i = 0; i < 15; ++i) await tapDesign(page, 150 + 45 * i, 700 - 20 * (i % 5));
  for (let k = 0; k < 5; ++k) await tapNode(page, s, `objectSprites[${k}]`);
  s = await settled(page, 'LevelScreen_1', 'thumbSprites[9]', (x) => x.layer.groupFound === 1000);
  await tapNode(page, s, 'hintEyeIdle');
  await tapNode(page, s, 'objectSprites[5]');
  await page.cdp.send('Performance.enable');
  const busy = async () => (await page.cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const busy0 = await busy();
  const intervals = await page.evaluate(() => new Promise((resolve) => {
    const out = [];
    let last = 0;
    const step = (t) => {
      if (last) out.push(t - last);
      last = t;
      if (out.length < 600) requestAnimationFrame(step); else resolve(out);
    };
    requestAnimationFrame(step);
  }));
  const busyMs = (await busy() - busy0) * 1000 / intervals.length;
  const where = `mid-play level, phone 844x390 at scale ${scale}`;
  for (const p of [50, 95, 99]) add(`frame time p${p}, ${where}`, pct(intervals, p).toFixed(2), 'ms', '(600 frames, headless Chromium, SwiftShader)');
  add(`main-thread time per frame, ${where} (mean)`, busyMs.toFixed(2), 'ms');
  await page.browserContext().close();
}

// ---------------------------------------------------------------- memory over ten levels
if (only.includes('memory')) {
  const page = await openPage(browser, 'tablet');
  await page.goto(gameUrl(server));
  const memory = async () => {
    // the inspector keeps the console's messages (and what they hold) for DevTools
    await page.cdp.send('Runtime.discardConsoleEntries');
    await page.cdp.send('HeapProfiler.collectGarbage');
    const heap = await page.cdp.send('Runtime.getHeapUsage');
    const wasm = await page.evaluate(() => window.hiddenTen.wasmMemoryBytes());
    return { heap: heap.usedSize, wasm };
  };
  await tapNode(page, await settled(page, 'HelloWorld', 'playButton'), 'playButton');
  const seen = [];
  // All ten levels, twice: growth from one round to the next would be a leak.
  for (let run = 0; run < 20; ++run) {
    const level = run % 10 + 1;
    let s = await settled(page, 'Level_Screen', 'levelButtons[0]', (x) => x.layer.currentPage === 1);
    if (level > 5) {
      await tapNode(page, s, 'pageNextButton');
      s = await settled(page, 'Level_Screen', 'levelButtons[5]', (x) => x.layer.currentPage === 2);
    }
    await tapNode(page, s, `levelButtons[${level - 1}]`);
    s = await settled(page, `LevelScreen_${level}`, 'thumbSprites[4]');
    for (let k = 0; k < 5; ++k) await tapNode(page, s, `objectSprites[${k}]`);
    s = await settled(page, `LevelScreen_${level}`, 'thumbSprites[9]', (x) => x.layer.groupFound === 1000);
    for (let k = 5; k < 10; ++k) await tapNode(page, s, `objectSprites[${k}]`);
    s = await settled(page, `LevelScreen_${level}`, 'continueItem');
    await tapNode(page, s, 'continueItem');
    // the level select's first page again: back from page 2 when that is where it opens
    s = await settled(page, 'Level_Screen', 'pageBackButton');
    if (s.layer.currentPage === 2) await tapNode(page, s, 'pageBackButton');
    const m = await memory();
    seen.push(m);
    console.log(`after level ${level} (round ${Math.floor(run / 10) + 1}): JS heap ${MB(m.heap)} MB, wasm memory ${MB(m.wasm)} MB`);
  }
  add('JS heap after each level, round 1', seen.slice(0, 10).map((m) => MB(m.heap)).join(' '), 'MB');
  add('JS heap after each level, round 2', seen.slice(10).map((m) => MB(m.heap)).join(' '), 'MB');
  const at = (i, key) => MB(seen[i][key]);
  add('JS heap after level 1 / 10 / 10 again', `${at(0, 'heap')} / ${at(9, 'heap')} / ${at(19, 'heap')}`, 'MB', '(after a forced collection)');
  add('wasm memory after level 1 / 10 / 10 again', `${at(0, 'wasm')} / ${at(9, 'wasm')} / ${at(19, 'wasm')}`, 'MB');
  await page.browserContext().close();
}

await browser.close();
await server.stop();
const csv = ['figure,value,unit,note', ...rows.map((r) => [r.figure, r.value, r.unit, r.note].map((x) => `"${x}"`).join(','))];
const file = join(outDir('bench'), 'browser.csv');
writeFileSync(file, csv.join('\n') + '\n');
console.log(`bench: figures written to ${file}`);
