// Bad input: a missing or damaged file in the site, a damaged store in localStorage, a
// script that does not exist, a script address that is not an address, a script that
// is not a script. Each gives one clear message (on the page or in the console) and the
// game goes on, or stops with the message on the page: never a blank page.
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, settled, tapNode, waitForScene } from './lib/game.mjs';
import { SITE, served } from './lib/paths.mjs';

const STORE_KEY = 'hidden-ten.store';

const web = withSite({
  extra: {
    '/scripts/bad.txt': 'wait 1\njump 3 4\n',
    // a body without end, sent as fast as it is read
    '/scripts/endless.txt': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      const chunk = Buffer.alloc(1 << 16, 'wait 1\n');
      const more = () => { while (!res.destroyed && res.write(chunk)); };
      res.on('drain', more);
      more();
    },
    // a server that takes the request and never answers
    '/scripts/silent.txt': () => {},
  },
});

const matching = (page, re) => page.messages.filter((m) => re.test(m));

// The message the page shows over the game (#message), or '' when there is none.
const shown = (page) => page.evaluate(() => {
  const m = document.getElementById('message');
  return m && getComputedStyle(m).display !== 'none' ? m.textContent : '';
});

test('a missing picture: one message naming it, and the game plays on past the scene that lacks it', async () => {
  web.site.override('/assets/' + served('levelscreen_bg.png'), null);
  const page = await openPage(web.browser, 'tablet');
  try {
    await page.goto(gameUrl(web.site));
    const s = await settled(page, 'HelloWorld', 'playButton');
    assert.match(await shown(page), /levelscreen_bg\.png/);
    await tapNode(page, s, 'playButton');
    await settled(page, 'Level_Screen', 'levelButtons[0]');
    assert.equal(matching(page, /\[assets\] levelscreen_bg\.png: HTTP 404/).length, 1, page.messages.join('\n'));
  } finally {
    web.site.clearOverrides();
    await page.browserContext().close();
  }
});

test('a damaged picture: the game logs the file it cannot decode and goes on', async () => {
  // shipped damaged: the list has its size and hash, so the page takes it and the game meets it
  const file = served('mainscreen_bg.png');
  const damaged = Buffer.alloc(statSync(join(SITE, 'assets', file)).size, 0x20);
  Buffer.from(file.endsWith('.webp') ? 'RIFF\0\0\0\0WEBPthis is not a picture' : '\x89PNG\r\n\x1a\nthis is not a picture').copy(damaged);
  web.site.shipInstead('mainscreen_bg.png', damaged);
  const page = await openPage(web.browser, 'tablet');
  try {
    await page.goto(gameUrl(web.site));
    const s = await settled(page, 'HelloWorld', 'playButton');
    const lines = matching(page, /mainscreen_bg\.png/);
    assert.equal(lines.length, 1, `one line names the damaged file:\n${page.messages.join('\n')}`);
    await tapNode(page, s, 'playButton');
    await waitForScene(page, 'Level_Screen');
  } finally {
    web.site.clearOverrides();
    await page.browserContext().close();
  }
});

test('a damaged store in localStorage reads as empty with one log line and is never rewritten', async () => {
  const page = await openPage(web.browser, 'tablet');
  const damaged = 'get_Hints=lots\n';
  try {
    await page.evaluateOnNewDocument((key, value) => {
      if (!sessionStorage.getItem('seeded')) {
        localStorage.setItem(key, value);
        sessionStorage.setItem('seeded', '1');
      }
    }, STORE_KEY, damaged);
    await page.goto(gameUrl(web.site));
    const s = await settled(page, 'HelloWorld', 'playButton');
    assert.equal(s.globals.HINTS, 0);
    assert.equal(matching(page, /\[store\] ignoring .*not an integer; starting empty/).length, 1, page.messages.join('\n'));
    // play on, then reload: leaving the page writes the store back only if the game changed it
    await tapNode(page, s, 'playButton');
    await waitForScene(page, 'Level_Screen');
    await page.reload();
    await settled(page, 'HelloWorld', 'playButton');
    assert.equal(await page.evaluate((k) => localStorage.getItem(k), STORE_KEY), damaged);
  } finally {
    await page.browserContext().close();
  }
});

for (const [what, script, message] of [
  ['a script that does not exist', '/scripts/missing.txt', /the script \/scripts\/missing\.txt could not be fetched \(HTTP 404\)/],
  ['a script address that is not one', 'http://[not-an-address/', /the script http:\/\/\[not-an-address\/ could not be fetched/],
  ['a script with a malformed line', '/scripts/bad.txt', /line 2/],
  ['an empty ?script=', '', /\?script= names no script/],
  ['a script without end', '/scripts/endless.txt', /the script \/scripts\/endless\.txt could not be fetched \(larger than 16 MB\)/],
  ['a script whose server never answers', '/scripts/silent.txt', /the script \/scripts\/silent\.txt could not be fetched \(no answer within 10 s\)/],
]) {
  test(`${what}: the page says so and the game does not start`, async () => {
    const page = await openPage(web.browser, 'tablet');
    try {
      await page.goto(gameUrl(web.site, { script }));
      await page.waitForFunction(() => window.hiddenTen?.status === 'error', { polling: 50, timeout: 30_000 });
      assert.match(await shown(page), message);
      assert.equal(matching(page, message).length, 1, `one line in the console:\n${page.messages.join('\n')}`);
      const loading = await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display);
      assert.equal(loading, 'none', 'the loading screen gives way to the message');
      if (script.includes('endless')) {
        const { JSHeapUsedSize } = await page.metrics();
        assert.ok(JSHeapUsedSize < 128e6, `the page stopped reading at the cap (${JSHeapUsedSize} bytes of heap)`);
      }
    } finally {
      await page.browserContext().close();
    }
  });
}
