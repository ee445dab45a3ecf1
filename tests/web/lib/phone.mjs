// A new player's way into the game on a phone on a mobile network, for the benchmark:
// the site served by `./play --web` behind a proxy that counts the bytes on the wire,
// a fresh browser context on slow 4G with the CPU slowed 4 times (DevTools Protocol
// throttling), the taps a player makes as soon as each screen allows, and Lighthouse's
// mobile audit of the same address.
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { CHROMIUM, openPage } from './browser.mjs';
import { settled, tapNode, waitForState } from './game.mjs';
import { countingProxy, freePort } from './net.mjs';
import { REPO } from './paths.mjs';

// Chromium's "slow 4G" as the DevTools Protocol takes it; CPU 4x is a mid-range phone.
export const SLOW_4G = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };
export const CPU_SLOWDOWN = 4;


// `./play --web` on a free port (it builds the site when out of date), and in front of
// it a TCP proxy whose `bytes` counts what the server sent: every response, headers
// included, whoever asked (the page or its service worker).
export async function playServer() {
  const port = await freePort();
  const child = spawn(join(REPO, 'play'), ['--web', '--port', String(port)],
    { cwd: REPO, env: { ...process.env, JOBS: process.env.JOBS || '4' }, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  await new Promise((resolve, reject) => {
    const watch = (d) => {
      log += d;
      if (log.includes('play: serving')) resolve();
    };
    child.stdout.on('data', watch);
    child.stderr.on('data', watch);
    child.on('exit', (code) => reject(new Error(`./play --web ended (${code}):\n${log}`)));
  });
  // the server's socket is open a moment after the line
  for (let i = 0; i < 100; ++i) {
    const up = await new Promise((r) => connect(port, '127.0.0.1').on('connect', function () { this.destroy(); r(true); })
      .on('error', () => r(false)));
    if (up) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  const proxy = await countingProxy(port);
  const stopProxy = proxy.stop;
  proxy.stop = async () => {
    await stopProxy();
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  };
  return proxy;
}

// What the page records from its first script on: paints, the largest paint, long
// tasks, the title's first frame, every asset group in, the service worker ready.
function watchPage() {
  const marks = { longTasks: [] };
  window.benchMarks = marks;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) marks.longTasks.push({ start: e.startTime, ms: e.duration });
  }).observe({ type: 'longtask', buffered: true });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') marks.fcp = e.startTime;
  }).observe({ type: 'paint', buffered: true });
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) marks.lcp = e.startTime;
  }).observe({ type: 'largest-contentful-paint', buffered: true });
  const check = () => {
    const game = window.hiddenTen;
    if (!marks.firstFrame && game?.status === 'running') {
      requestAnimationFrame(() => { marks.firstFrame = performance.now(); });
    }
    if (!marks.allIn && game?.loadedGroups && ['title', 'menu', 'music', 'levels'].every((g) => game.loadedGroups().includes(g))) {
      marks.allIn = performance.now();
    }
    if (!marks.firstFrame || !marks.allIn) requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
  // ready: the worker is active, which is after its install has cached every file
  if (navigator.serviceWorker) navigator.serviceWorker.ready.then(() => { marks.offline = performance.now(); });
}

const pageNow = (page) => page.evaluate(() => performance.now());
const marks = (page) => page.evaluate(() => window.benchMarks);

// One new player (on a phone, unless `device` says otherwise): first picture (first contentful paint), the title's first frame,
// PLAY tapped as soon as it stands on the title until the level select is on, the
// first level tapped as soon as its card stands there until the level plays, every
// file in, the offline cache ready, the bytes the server sent, and the long tasks
// after the first frame. Times in ms from navigation.
export async function journey(browser, server, { network = SLOW_4G, cpu = CPU_SLOWDOWN, device = 'phone' } = {}) {
  const page = await openPage(browser, device);
  const context = page.browserContext();
  // the service worker fetches on the same network
  const throttleWorker = async (target) => {
    if (target.type() !== 'service_worker' || target.browserContext() !== context) return;
    const cdp = await target.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', network);
  };
  browser.on('targetcreated', throttleWorker);
  await page.cdp.send('Network.enable');
  await page.cdp.send('Network.emulateNetworkConditions', network);
  await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  await page.evaluateOnNewDocument(watchPage);
  const bytes0 = server.bytes;
  const r = {};
  await page.goto(server.url, { waitUntil: 'domcontentloaded', timeout: 120_000 });
  await page.waitForFunction(() => window.benchMarks?.firstFrame, { timeout: 120_000, polling: 50 });
  let s = await settled(page, 'HelloWorld', 'playButton');
  await tapNode(page, s, 'playButton');
  r.playTapped = await pageNow(page);
  await waitForState(page, (x) => x.scene === 'Level_Screen', { timeout: 120_000, what: 'the level select' });
  r.levelSelect = await pageNow(page);
  s = await settled(page, 'Level_Screen', 'levelButtons[0]');
  await tapNode(page, s, 'levelButtons[0]');
  r.levelTapped = await pageNow(page);
  await waitForState(page, (x) => x.scene === 'LevelScreen_1' && !x.transition, { timeout: 180_000, what: 'level 1' });
  r.levelPlaying = await pageNow(page);
  await page.waitForFunction(() => window.benchMarks.allIn && window.benchMarks.offline, { timeout: 300_000, polling: 200 });
  const m = await marks(page);
  browser.off('targetcreated', throttleWorker);
  await context.close();
  return {
    ...r, fcp: m.fcp, lcp: m.lcp, firstFrame: m.firstFrame, allIn: m.allIn, offline: m.offline,
    bytes: server.bytes - bytes0,
    longTasks: m.longTasks.filter((t) => t.start >= m.firstFrame),
  };
}

// Lighthouse's default mobile audit (a portrait phone, simulated slow 4G, CPU 4x)
// against Debian's Chromium: the four category scores, the load figures, what its
// largest contentful paint was and its long tasks (simulated); the whole report is
// kept in `keep` when given.
// `landscape`: the default mobile preset turned to the phone's landscape (844 x 390 at
// scale 3), where the game runs instead of asking to turn the device.
export async function lighthouse(url, keep = '', { landscape = false } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'hidden-ten-lh-'));
  const out = join(profile, 'report.json');
  const bin = join(REPO, 'tests', 'web', 'node_modules', '.bin', 'lighthouse');
  const flags = `--headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader --user-data-dir=${profile}/chrome`;
  await new Promise((resolve, reject) => {
    const screen = landscape ? ['--screenEmulation.mobile', '--screenEmulation.width=844', '--screenEmulation.height=390',
      '--screenEmulation.deviceScaleFactor=3'] : [];
    const child = spawn(bin, [url, '--quiet', '--output=json', `--output-path=${out}`, `--chrome-flags=${flags}`, ...screen],
      { env: { ...process.env, CHROME_PATH: CHROMIUM }, stdio: ['ignore', 'inherit', 'inherit'] });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`lighthouse ended with ${code}`))));
  });
  const report = JSON.parse(readFileSync(out, 'utf8'));
  if (keep) copyFileSync(out, keep);
  rmSync(profile, { recursive: true, force: true });
  const score = (c) => report.categories[c]?.score;
  const audit = (a) => report.audits[a]?.numericValue;
  const failed = Object.values(report.categories).flatMap((c) => c.auditRefs
    .filter((ref) => ref.weight > 0 && report.audits[ref.id].score !== null && report.audits[ref.id].score < 1)
    .map((ref) => `${c.id}:${ref.id}`));
  return {
    performance: score('performance'), accessibility: score('accessibility'),
    bestPractices: score('best-practices'), seo: score('seo'),
    fcp: audit('first-contentful-paint'), lcp: audit('largest-contentful-paint'),
    tbt: audit('total-blocking-time'), mainThread: audit('mainthread-work-breakdown'),
    cls: audit('cumulative-layout-shift'),
    lcpElement: report.audits['largest-contentful-paint-element']?.details?.items?.[0]?.items?.[0]?.node?.nodeLabel || '',
    longTasks: (report.audits['long-tasks']?.details?.items || [])
      .map((t) => `${t.url.split('/').pop() || 'page'} ${Math.round(t.duration)} ms`),
    failed,
  };
}
