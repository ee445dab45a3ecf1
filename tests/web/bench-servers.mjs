// The phone journey of a new player (slow 4G, CPU 4x: tests/web/lib/phone.mjs) served by
// `./play --web` (tools/web/serve.py) and by nginx with the build's configuration, in
// turns, and a second visit's first frame on each (the same context, the worker and the
// browser's cache holding the site). docs/performance.md has the figures.
//   node tests/web/bench-servers.mjs       (BENCH_RUNS runs each, default 3)
import { launch, openPage } from './lib/browser.mjs';
import { countedNginx } from './lib/nginx.mjs';
import { SITE } from './lib/paths.mjs';
import { CPU_SLOWDOWN, SLOW_4G, journey, playServer } from './lib/phone.mjs';
import { settled } from './lib/game.mjs';

const runs = Number(process.env.BENCH_RUNS || 3);
const browser = await launch();
const servers = { 'serve.py': await playServer(), nginx: await countedNginx(SITE) };
const results = Object.fromEntries(Object.keys(servers).map((k) => [k, []]));
const seconds = (ms) => (ms / 1000).toFixed(2);

// The second visit: one visit until the worker is active, then a new page in the same
// context; its first frame from navigation.
async function secondVisit(server) {
  const page = await openPage(browser, 'phone');
  await page.cdp.send('Network.enable');
  await page.cdp.send('Network.emulateNetworkConditions', SLOW_4G);
  await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  await page.goto(server.url);
  await settled(page, 'HelloWorld', 'playButton');
  await page.waitForFunction(() => navigator.serviceWorker?.controller?.state === 'activated', { timeout: 300_000, polling: 200 });
  const again = await page.browserContext().newPage();
  await again.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true }, userAgent: await browser.userAgent() });
  const cdp = await again.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', SLOW_4G);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  await again.evaluateOnNewDocument(() => {
    const check = () => {
      if (window.hiddenTen?.status === 'running') requestAnimationFrame(() => { window.secondFrame = performance.now(); });
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
  const bytes0 = server.bytes;
  await again.goto(server.url);
  await again.waitForFunction(() => window.secondFrame, { timeout: 60_000, polling: 50 });
  const frame = await again.evaluate(() => window.secondFrame);
  const bytes = server.bytes - bytes0;
  await page.browserContext().close();
  return { frame, bytes };
}

try {
  for (let i = 0; i < runs; ++i) {
    for (const [name, server] of Object.entries(servers)) {
      const r = await journey(browser, server);
      const second = await secondVisit(server);
      results[name].push({ ...r, second });
      console.log(`${name} run ${i + 1}: first frame ${seconds(r.firstFrame)} s, PLAY ${seconds(r.levelSelect)} s, level ` +
        `${seconds(r.levelPlaying - r.levelTapped)} s after its tap, ${(r.bytes / 1e6).toFixed(2)} MB, offline ready ` +
        `${seconds(r.offline)} s; second visit's first frame ${seconds(second.frame)} s, ${(second.bytes / 1e3).toFixed(1)} KB`);
    }
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log('\n| Server | Title\'s first frame | PLAY answered | Level 1 after its tap | On the wire | Offline ready | Second visit\'s first frame | Second visit on the wire |');
  console.log('| --- | --- | --- | --- | --- | --- | --- | --- |');
  for (const [name, rs] of Object.entries(results)) {
    const m = (f) => median(rs.map(f));
    console.log(`| ${name} | ${seconds(m((r) => r.firstFrame))} s | ${seconds(m((r) => r.levelSelect))} s | ` +
      `${seconds(m((r) => r.levelPlaying - r.levelTapped))} s | ${(m((r) => r.bytes) / 1e6).toFixed(2)} MB | ` +
      `${seconds(m((r) => r.offline))} s | ${seconds(m((r) => r.second.frame))} s | ${(m((r) => r.second.bytes) / 1e3).toFixed(1)} KB |`);
  }
} finally {
  for (const s of Object.values(servers)) await s.stop();
  await browser.close();
}
