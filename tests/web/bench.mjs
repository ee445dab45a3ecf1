// The browser build's figures (a benchmark run, not a test): wasm size, what the title's
// first frame needs, first frame at 10 Mbps, 50 Mbps, on localhost and offline; a new
// player's way in on a phone on slow 4G with the CPU slowed 4 times, served by
// `./play --web` (journey); Lighthouse's mobile audit, portrait and landscape (lighthouse); frame times and
// main-thread time of the mid-play level scene on a phone against a raw-WebGL page
// drawing the same triangles (frames), a level's opening frames against the run's p99
// (opening), long tasks on finds and misses (spikes); memory
// after each of the ten levels, twice (memory).
//   node tests/web/bench.mjs [SITE_DIR]     (default build-web/site; prints a table, writes CSV)
// BENCH_ONLY=load,journey,lighthouse,frames,opening,spikes,memory runs only those parts;
// BENCH_RUNS=N sets the journey's runs (default 3), BENCH_DEVICE=desktop runs them at one pixel a
// design unit (1024x768 at scale 1) in place of the phone, BENCH_LH_RUNS=N Lighthouse's (default 3),
// BENCH_TURNS=N the frames part's turns of each page against the floor (default 5).
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, openPage } from './lib/browser.mjs';
import { gameUrl, settled, tapNode } from './lib/game.mjs';
import { SITE, outDir } from './lib/paths.mjs';
import { SiteServer } from './lib/server.mjs';
import { journey, lighthouse, playServer } from './lib/phone.mjs';
import { captureFrame, gameAgainstFloor, midPlay, spikes } from './lib/frames.mjs';
import { levelOpenings } from './lib/opening.mjs';

const site = process.argv[2] || SITE;
const only = process.env.BENCH_ONLY ? process.env.BENCH_ONLY.split(',')
  : ['load', 'journey', 'lighthouse', 'frames', 'opening', 'spikes', 'memory'];
// Lighthouse is a development package of tests/web, left out of the tests' install (run).
if (only.includes('lighthouse') && !existsSync(join(import.meta.dirname, 'node_modules', 'lighthouse'))) {
  execFileSync('npm', ['ci', '--prefer-offline', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: import.meta.dirname, stdio: 'inherit' });
  // what run checks: the lock is installed
  copyFileSync(join(import.meta.dirname, 'package-lock.json'), join(import.meta.dirname, 'node_modules', '.package-lock.json.installed'));
}
const rows = [];
const add = (figure, value, unit, note = '') => {
  rows.push({ figure, value, unit, note });
  console.log(`${figure}: ${value} ${unit} ${note}`);
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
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

// ---------------------------------------------------------------- a new player on slow 4G
// Served by `./play --web` as a player would get it; each run a fresh browser context.
const fmt = (ms) => (ms / 1000).toFixed(2);
const runsOf = (xs, f = fmt) => `(runs: ${xs.map(f).join(', ')})`;
if (only.includes('journey') || only.includes('lighthouse')) {
  const play = await playServer();
  if (only.includes('journey')) {
    const runs = [];
    for (let i = 0; i < Number(process.env.BENCH_RUNS || 3); ++i) {
      const r = await journey(browser, play, { device: process.env.BENCH_DEVICE || 'phone' });
      console.log(`journey run ${i + 1}: ${JSON.stringify({ ...r, longTasks: r.longTasks.length })}`);
      runs.push(r);
    }
    const screen = process.env.BENCH_DEVICE === 'desktop' ? 'desktop 1024x768 at scale 1' : 'phone 844x390 at scale 3';
    const where = `slow 4G, CPU 4x, ${screen}, fresh profile`;
    const figure = (name, f) => add(`${name}, ${where}`, fmt(median(runs.map(f))), 's', runsOf(runs.map(f)));
    figure('first picture (first contentful paint)', (r) => r.fcp);
    figure('largest contentful paint', (r) => r.lcp);
    figure("title's first frame", (r) => r.firstFrame);
    figure('PLAY answered: the level select on (tapped as soon as it stands)', (r) => r.levelSelect);
    figure('level 1 playing after its tap', (r) => r.levelPlaying - r.levelTapped);
    figure('every file in', (r) => r.allIn);
    figure('offline cache ready (service worker active)', (r) => r.offline);
    add(`bytes on the wire, whole visit, ${where}`, MB(median(runs.map((r) => r.bytes))), 'MB', runsOf(runs.map((r) => r.bytes), MB));
    const long = runs.map((r) => r.longTasks);
    add('long tasks (>50 ms) after the first frame, whole visit', median(long.map((l) => l.length)), '',
      `(runs: ${long.map((l) => `${l.length}, longest ${l.reduce((m, t) => Math.max(m, t.ms), 0).toFixed(0)} ms`).join('; ')})`);
  }
  if (only.includes('lighthouse')) {
    // Its figures are simulated from one real load, so they follow the machine's load:
    // BENCH_LH_RUNS runs (default 3), the median of each figure; each report is kept.
    const runs = [];
    for (let i = 0; i < Number(process.env.BENCH_LH_RUNS || 3); ++i) {
      const lh = await lighthouse(play.directUrl, join(outDir('bench'), `lighthouse-${i + 1}.json`));
      console.log(`lighthouse run ${i + 1}: performance ${lh.performance}, FCP ${fmt(lh.fcp)} s, LCP ${fmt(lh.lcp)} s` +
        ` (${lh.lcpElement}), TBT ${fmt(lh.tbt)} s, CLS ${lh.cls}; long tasks: ${lh.longTasks.join(', ') || 'none'}`);
      runs.push(lh);
    }
    const mid = (f) => median(runs.map(f));
    const each = (f, g = (x) => x) => `(runs: ${runs.map((r) => g(f(r))).join(', ')})`;
    add('Lighthouse mobile: performance / accessibility / best practices / SEO',
      [mid((r) => r.performance), mid((r) => r.accessibility), mid((r) => r.bestPractices), mid((r) => r.seo)].join(' / '), '',
      `(default mobile preset; performance ${each((r) => r.performance)})`);
    add('Lighthouse mobile: FCP / LCP / TBT', `${fmt(mid((r) => r.fcp))} / ${fmt(mid((r) => r.lcp))} / ${fmt(mid((r) => r.tbt))}`, 's',
      `(TBT ${each((r) => r.tbt, fmt)})`);
    add('Lighthouse mobile: main-thread work', fmt(mid((r) => r.mainThread)), 's');
    add('Lighthouse mobile: largest contentful paint element', runs.map((r) => r.lcpElement).join(' | '), '');
    add('Lighthouse mobile: audits short of full marks', [...new Set(runs.flatMap((r) => r.failed))].join(' ') || 'none', '');
    // The same preset turned to landscape, where the game starts (in portrait it asks to
    // turn the phone): the start's long tasks.
    const turned = [];
    for (let i = 0; i < Number(process.env.BENCH_LH_RUNS || 3); ++i) {
      const lh = await lighthouse(play.directUrl, join(outDir('bench'), `lighthouse-landscape-${i + 1}.json`), { landscape: true });
      console.log(`lighthouse landscape run ${i + 1}: performance ${lh.performance}, TBT ${fmt(lh.tbt)} s; long tasks: ${lh.longTasks.join(', ') || 'none'}`);
      turned.push(lh);
    }
    add('Lighthouse mobile, landscape: performance / TBT', `${median(turned.map((r) => r.performance))} / ${fmt(median(turned.map((r) => r.tbt)))}`, 's',
      `(long tasks: ${turned.map((r) => r.longTasks.join(', ') || 'none').join('; ')})`);
  }
  await play.stop();
}

// ---------------------------------------------------------------- frame time, mid-play
// The game at device scale 3 and 1 (a ninth of the pixels to fill), then at scale 3 with
// the CPU slowed 4 times against the floor page drawing the frame the game drew.
if (only.includes('frames')) {
  const where = (scale, cpu) => `mid-play level, phone 844x390 at scale ${scale}, CPU ${cpu}x`;
  for (const [scale, cpu] of [[3, 1], [1, 1], [3, 4]]) {
    const r = await midPlay(browser, server, { scale, cpu });
    add(`frame time p50 / p95 / p99, ${where(scale, cpu)}`, `${r.p50.toFixed(1)} / ${r.p95.toFixed(1)} / ${r.p99.toFixed(1)}`, 'ms', '(600 frames, headless Chromium, SwiftShader)');
    add(`main-thread time per frame, ${where(scale, cpu)} (mean)`, r.busyMs.toFixed(2), 'ms', `(${r.draws} draw calls a frame)`);
  }
  const frame = await captureFrame(browser, server);
  writeFileSync(join(outDir('bench'), 'floor-frame.json'), JSON.stringify(frame));
  const floorServer = await new SiteServer(import.meta.dirname, { extra: { '/frame.json': JSON.stringify(frame) } }).start();
  const turns = Number(process.env.BENCH_TURNS || 5);
  for (const cpu of [1, 4]) {
    const r = await gameAgainstFloor(browser, server, floorServer, { cpu, rounds: turns });
    const runs = (xs) => xs.map((x) => x.toFixed(2)).join(', ');
    add(`main-thread time per mid-play frame, game / floor page (raw WebGL, same triangles), scale 3, CPU ${cpu}x`,
      `${r.game.toFixed(2)} / ${r.floor.toFixed(2)}`, 'ms',
      `(medians of ${turns} turns of 150 frames, the other pages idle: game ${runs(r.runs.game)}; floor ${runs(r.runs.floor)}; ` +
      `${r.draws.game} draw calls against ${r.draws.floor}; ${r.triangles} triangles, ${frame.textures.length} pictures in ${r.atlases} atlas)`);
    add(`game / floor, main-thread time per mid-play frame, CPU ${cpu}x`, r.ratio.toFixed(2), 'x', `(turns: ${runs(r.runs.ratio)})`);
    add(`floor page with a texture a picture (no atlas) / floor page, CPU ${cpu}x`, r.splitRatio.toFixed(2), 'x',
      `(${r.split.toFixed(2)} ms, ${r.draws.split} draw calls; turns: ${runs(r.runs.splitRatio)})`);
  }
  await floorServer.stop();
}

// ---------------------------------------------------------------- a level opening
if (only.includes('opening')) {
  const r = await levelOpenings(browser, server, { cpu: 4, levels: 3 });
  add('level opening: worst frame / the run\'s p99 frame, main thread, CPU 4x', r.ratio.toFixed(2), 'x',
    `(worst ${r.worst.toFixed(1)} ms, p99 ${r.p99.toFixed(1)} ms over ${r.frames} frames; levels 1-3: ${r.each.map((x) => x.toFixed(1)).join(', ')} ms)`);
}

// ---------------------------------------------------------------- finds and misses
if (only.includes('spikes')) {
  const taps = await spikes(browser, server, { cpu: 4 });
  const idle = taps.find((t) => t.what === 'idle').busyMs;
  for (const what of ['miss', 'find']) {
    const ts = taps.filter((t) => t.what === what);
    add(`${what}: main-thread time over the second after the tap, less an idle second's, CPU 4x`,
      ts.map((t) => (t.busyMs - idle).toFixed(0)).join(' '), 'ms', `(idle second: ${idle.toFixed(0)} ms)`);
    add(`${what}: long tasks (>50 ms) / longest, CPU 4x`, `${ts.reduce((n, t) => n + t.longTasks, 0)} / ${Math.max(...ts.map((t) => t.longestMs)).toFixed(0)}`, 'ms',
      `(${ts.length} taps)`);
  }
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
