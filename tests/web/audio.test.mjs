// Sound in Chromium on the phone: audio stays locked until the first touch, the title
// music starts then, exactly once, and no touch, hide and show or scene change after
// that doubles or loses it; where the browser allows sound at once, it starts at once.
// What sounds is read through the page's hiddenTen.audio().
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { openPage, touch } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, settled, tapNode } from './lib/game.mjs';

const MUSIC = 'news_intro.mp3';

// puppeteer's page.evaluate runs as a user gesture, which would unlock audio before
// any touch; until the first touch the page is read through this instead, which does not.
async function quiet(page, fn, ...args) {
  const { result, exceptionDetails } = await page.cdp.send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(args)})`, awaitPromise: true, returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}

const audio = (page) => quiet(page, () => window.hiddenTen?.audio?.() ?? null);
const quietFrames = (page, n) =>
  quiet(page, (n) => new Promise((r) => { const f = (k) => (k ? requestAnimationFrame(() => f(k - 1)) : r()); f(n); }), n);

// Waits until check(audio) holds; the last reading is in the message when it never does.
async function waitForAudio(page, check, what) {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const a = await audio(page);
    if (a && check(a)) return a;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; audio: ${JSON.stringify(a)}\n${page.messages.join('\n')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const titleMusicDecoded = (a) => a.decoded.some((p) => p.endsWith(MUSIC));

// Exactly one music source, the title music looping, after a few frames for any
// second start (a resolved promise, a state change) to show.
async function assertOneTitleMusic(page, when) {
  await quietFrames(page, 5);
  const a = await audio(page);
  assert.equal(a.context, 'running', `the context runs ${when}`);
  assert.equal(a.music.length, 1, `one music source ${when}: ${JSON.stringify(a.music)}`);
  assert.ok(a.music[0].path.endsWith(MUSIC) && a.music[0].loop, `the title music, looping, ${when}: ${JSON.stringify(a.music[0])}`);
}

// A touch on the title's background, where no button is (design point 40, 40 under the
// fixed-height policy), sent with no other gesture before it.
async function tapNothing(page) {
  const p = await quiet(page, () => {
    const r = document.querySelector('canvas').getBoundingClientRect();
    const k = r.height / 768;
    return { x: r.left + 40 * k, y: r.top + r.height - 40 * k };
  });
  await touch(page, 'touchStart', [p]);
  await quietFrames(page, 1);
  await touch(page, 'touchEnd', []);
}

const onTitle = (page) => quiet(page, () => {
  const s = window.hiddenTen?.state?.();
  return !!s && JSON.parse(s).scene === 'HelloWorld' && !JSON.parse(s).transition;
});

describe('with the default autoplay policy (audio locked until a gesture)', () => {
  const web = withSite();
  let page;
  before(async () => { page = await openPage(web.browser, 'phone'); });

  test('the first touch starts the title music once; more touches, hide and show and a scene change keep it once', async () => {
    await page.goto(gameUrl(web.site));
    // The title is up and everything its music needs is in; only the lock holds it back.
    await waitForAudio(page, titleMusicDecoded, 'the title music decoded');
    for (let k = 0; k < 100 && !(await onTitle(page)); ++k) await quietFrames(page, 1);
    assert.ok(await onTitle(page), 'the title is up');
    await quietFrames(page, 5);
    let a = await audio(page);
    assert.notEqual(a.context, 'running', 'sound is locked before any touch (no context yet, or a suspended one)');
    assert.deepEqual(a.music, [], 'no music plays before any touch');

    await tapNothing(page);
    await waitForAudio(page, (x) => x.context === 'running' && x.music.length > 0, 'the music after the first touch');
    await assertOneTitleMusic(page, 'after the first touch');
    assert.ok(await onTitle(page), 'the touch hit no button');

    for (let k = 0; k < 3; ++k) await tapNothing(page);
    await assertOneTitleMusic(page, 'after three more touches');

    // The window goes away (the home button): the music is paused while hidden.
    const { windowId } = await page.cdp.send('Browser.getWindowForTarget');
    await page.cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
    await page.waitForFunction(() => document.hidden, { polling: 50 });
    assert.deepEqual((await audio(page)).music, [], 'no music while the page is hidden');
    await page.cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
    await page.waitForFunction(() => !document.hidden, { polling: 50 });
    await waitForAudio(page, (x) => x.music.length > 0, 'the music back when shown');
    await assertOneTitleMusic(page, 'after a hide and show');

    const s = await settled(page, 'HelloWorld', 'playButton');
    await tapNode(page, s, 'playButton');
    await settled(page, 'Level_Screen', 'levelButtons[0]');
    await assertOneTitleMusic(page, 'in the level select');
  });
});

describe('with --autoplay-policy=no-user-gesture-required', () => {
  const web = withSite({ args: ['--autoplay-policy=no-user-gesture-required'] });
  let page;
  before(async () => { page = await openPage(web.browser, 'phone'); });

  test('the title music starts at once without a touch, once, and a touch does not start it again', async () => {
    await page.goto(gameUrl(web.site));
    await waitForAudio(page, (x) => titleMusicDecoded(x) && x.music.length > 0, 'the music without a touch');
    await assertOneTitleMusic(page, 'with no touch');
    await tapNothing(page);
    await assertOneTitleMusic(page, 'after a touch');
  });
});
