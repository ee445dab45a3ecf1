// A phone's network that drops, stalls, cuts short, over-sends or answers with a
// sign-in page (lib/faults.mjs): each case first misbehaves, the page says what is
// happening, then the network behaves and the game starts on its own, its title drawn
// with its pictures. ?patience=0.1 makes the page's waits short (1.5 s of silence ends
// a try; tries again after 0.1, 0.2, 0.4 ... s).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DEVICES, launch, openPage } from './lib/browser.mjs';
import { FaultServer } from './lib/faults.mjs';
import { gameUrl, settled } from './lib/game.mjs';
import { SITE, codeUrl, served } from './lib/paths.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const TITLE_PICTURE = '/assets/' + served('mainscreen_bg.png');
// The page's scripts and the program under their hashed names (assets.json's code).
const CODE = (name) => '/' + codeUrl(name);
const SCRIPTS = /^\/code\/(host|shape|pictures|page|offline|hidden-ten)\.[0-9a-f]+\.js$/;
const MB = 1 << 20;

const note = (page) => page.evaluate(() => {
  const m = document.getElementById('message');
  return m && getComputedStyle(m).display !== 'none' ? (m.querySelector('.text') || m).textContent : '';
});

async function until(what, check, page, timeout = 60_000) {
  for (const deadline = Date.now() + timeout; !(await check());) {
    assert.ok(Date.now() < deadline, `${what}\nconsole:\n${page.messages.join('\n')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The game on the title, its cover gone, its pictures drawn, no note left.
async function started(page) {
  await settled(page, 'HelloWorld', 'playButton');
  await page.waitForFunction(() => window.hiddenTen.status === 'running', { timeout: 30_000, polling: 50 });
  const pictures = await page.evaluate(() => ({ decoded: window.hiddenTenPictures.decoded, pending: window.hiddenTenPictures.pending }));
  assert.ok(pictures.decoded > 0 && pictures.pending === 0, `the title has its pictures: ${JSON.stringify(pictures)}`);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display), 'none');
  await until('the note is gone once every file is in', async () => (await note(page)) === '', page);
}

// Each case: the faults, then (once each fault has been met, every faulty answer has
// ended, a stalled one by the page, and the note says `note`) the network heals, and the
// game starts. `later`: the faults fall after the start; `reload` reloads the page
// after the heal; `keep` leaves the faults on (the game starts through them);
// `check(site, page)` looks at what happened; `elements`: run again with the scripts
// loaded by script elements; `reloads`: the page may start itself again.
const CASES = [
  { what: 'a dropped connection on page.js', faults: [[CODE('page.js'), { drop: 0.5 }, { times: 1 }]], note: /connection dropped/,
    elements: true },
  { what: 'a dropped connection on the program\'s script', faults: [[CODE('hidden-ten.js'), { drop: 0.3 }, { times: 2 }]], note: /connection dropped/ },
  { what: 'HTTP 500 on the program\'s script', faults: [[CODE('hidden-ten.js'), { status: 500 }, { times: 3 }]], note: /server answered with an error/ },
  { what: 'every fifth answer dropped, all along', faults: [['*', { drop: 0.4 }, { every: 5 }]], keep: true,
    check: async (site, page) => {
      await page.waitForFunction(() => window.hiddenTen.loadedGroups().includes('levels'), { timeout: 60_000, polling: 100 });
      assert.ok(site.served.length >= 10, `answers dropped: ${site.served.length}`);
    } },
  { what: 'pictures.js cut short', faults: [[CODE('pictures.js'), { short: 0.5 }, { times: 1 }]], note: /damaged/, elements: true },
  { what: 'the title picture stalled after its headers and 100 bytes', faults: [[TITLE_PICTURE, { stall: 100 }, { times: 1 }]],
    note: /connection dropped/ },
  { what: 'four level files stalled, holding every download slot',
    faults: ['L1_bg.png', 'L2_bg.png', 'L3_bg.png', 'L4_bg.png'].map((f) => ['/assets/' + served(f), { stall: 100 }, { times: 1 }]),
    later: true,
    check: async (site, page) => {
      await page.waitForFunction(() => window.hiddenTen.loadedGroups().includes('levels'), { timeout: 60_000, polling: 100 });
      assert.equal(site.served.filter((a) => a.closedEarly).length, 4, 'each stall ended by the page');
    } },
  { what: 'the title picture over-sent without end', faults: [[TITLE_PICTURE, { oversend: Infinity }, { times: 1 }]], note: /damaged/,
    check: async (site) => {
      const [answer] = site.answers(TITLE_PICTURE);
      assert.ok(answer.closedEarly && answer.sent < 16 * MB, `the page stopped reading: ${answer.sent} bytes sent`);
    } },
  { what: 'the program half its length', faults: [[CODE('hidden-ten.wasm'), { short: 0.5 }, { times: 1 }]], note: /damaged/ },
  { what: 'the list answering HTTP 500, then healing', faults: [['/assets.json', { status: 500 }, { times: 3 }]],
    note: /server answered with an error/ },
  { what: 'a sign-in page answering the page\'s scripts', faults: [[SCRIPTS, { signIn: true }]], note: /sign in/ },
  { what: 'a sign-in page answering the page\'s scripts, cacheable for an hour, and the page reloaded after signing in',
    faults: [[SCRIPTS, { signIn: true, maxAge: 3600 }]], note: /sign in/, reload: true, elements: true },
];

// The page as a site with a script policy has it: the scripts run by script elements
// that load them again (index.html's start block without "inline").
const INDEX = readFileSync(join(SITE, 'index.html'), 'utf8');
const BY_ELEMENTS = INDEX.replace('"inline":true', '"inline":false');
const byElements = (c) => ({ ...c, what: `${c.what}, the scripts run by elements`, elements: true });

// With script elements only: page.js's element failing after its checked bytes came
// (its second request dropped), while the scripts after it run on.
const BY_ELEMENTS_ONLY = [
  // the program's script then runs without the page's: the page starts again
  // (with the browser's cache off: a hashed file the page has just fetched is otherwise
  // served to its element from that cache, with no request to fail)
  { what: 'page.js\'s script element failing to load', faults: [[CODE('page.js'), { drop: 0.5 }, { times: 1, every: 2 }]], later: true,
    reloads: true, noCache: true },
];

for (const c of [...CASES, ...[...CASES.filter((x) => x.elements), ...BY_ELEMENTS_ONLY].map(byElements)]) {
  test(`${c.what}: the page says so, and the game starts once the network behaves`, async () => {
    const site = await new FaultServer(SITE).start();
    const page = await openPage(browser, 'phone');
    await page.setViewport({ ...DEVICES.phone, deviceScaleFactor: 1 });
    try {
      if (c.noCache) await page.setCacheEnabled(false);
      if (c.elements) {
        assert.notEqual(BY_ELEMENTS, INDEX, 'the built page runs its scripts inline');
        site.override('/', BY_ELEMENTS);
      }
      for (const [path, fault, options] of c.faults) site.fault(path, fault, options);
      const url = gameUrl(site, { patience: 0.1 });
      await page.goto(url);
      if (!c.keep) {
        await until('every fault is met', () => site.faults.every((f) => f.seen > 0 && (f.times === 0 || f.times === Infinity)), page);
        await until('every faulty answer has ended', () => site.served.length === site.given, page);
        if (c.note) await until(`the note says ${c.note}`, async () => c.note.test(await note(page)), page);
        if (!c.later) assert.notEqual(await page.evaluate(() => window.hiddenTen?.status), 'running');
        site.heal();
        if (c.reload) await page.goto(url);
      }
      for (let restarts = 0; ; ++restarts) {
        try {
          await started(page);
          break;
        } catch (e) {
          // the page's own start again, once
          if (!c.reloads || restarts || !/context was destroyed|navigation/i.test(e.message)) throw e;
        }
      }
      await c.check?.(site, page);
    } finally {
      await page.browserContext().close();
      await site.stop();
    }
  });
}

test('"Try again now" tries at once, not after the wait', async () => {
  const site = await new FaultServer(SITE).start();
  const page = await openPage(browser, 'phone');
  await page.setViewport({ ...DEVICES.phone, deviceScaleFactor: 1 });
  try {
    site.fault(CODE('page.js'), { drop: 0.5 }, { times: 1 });
    // the next try would be 100 s away
    await page.goto(gameUrl(site, { patience: 100 }));
    await until('the note says the connection dropped', async () => /connection dropped/.test(await note(page)), page);
    site.heal();
    await page.click('#message .retry');
    await started(page);
  } finally {
    await page.browserContext().close();
    await site.stop();
  }
});
