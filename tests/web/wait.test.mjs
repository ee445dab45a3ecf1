// Touches while the page is still bringing files in, and the back key: a file held back
// by the server stands for a slow network. The touch that opens a scene whose files
// are not in waits for them and opens it; touches made meanwhile reach no later screen.
// The back key on the title leaves the game (the browser goes back to the page before
// it); elsewhere the game ignores it and the page stays.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { gameUrl, nextFrame, settled, state, tapNode, waitForScene, waitForState } from './lib/game.mjs';
import { served } from './lib/paths.mjs';

const BEFORE = '<!doctype html><title>before</title><p>the page before the game</p>';

const web = withSite({ extra: { '/before.html': BEFORE } });

const frames = async (page, n) => { for (let i = 0; i < n; ++i) await nextFrame(page); };
const waitingShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('waiting')).display !== 'none');

// A fresh context for each test: an installed service worker would answer from its cache.
describe('touches during a wait', () => {
  let page;
  beforeEach(async () => { page = await openPage(web.browser, 'phone'); });
  afterEach(async () => { await page?.close(); });

  test('PLAY tapped three times while the level select waits: it opens once and nothing lands on it', async () => {
    const release = web.site.hold('/assets/' + served('levelscreen_bg.png'));
    await page.goto(gameUrl(web.site));
    const title = await settled(page, 'HelloWorld', 'playButton');
    for (let i = 0; i < 3; ++i) await tapNode(page, title, 'playButton');
    await frames(page, 20);
    assert.equal((await state(page)).scene, 'HelloWorld', 'no level select before its pictures');
    assert.ok(await waitingShown(page), 'the page shows that the touch waits');
    release();
    await waitForScene(page, 'Level_Screen');
    await frames(page, 90);
    const s = await state(page);
    assert.equal(s.scene, 'Level_Screen', 'a later tap opened ' + s.scene);
    assert.equal(s.layer.currentPage, 1);
    assert.ok(!(await waitingShown(page)));
  });

  test('a level tapped before its files are in opens once they are; a level tapped meanwhile does not', async () => {
    const release = web.site.hold('/assets/' + served('L3_bg.png'));
    await page.goto(gameUrl(web.site));
    const title = await settled(page, 'HelloWorld', 'playButton');
    await tapNode(page, title, 'playButton');
    const select = await settled(page, 'Level_Screen', 'levelButtons[4]');
    await tapNode(page, select, 'levelButtons[2]');
    await tapNode(page, select, 'levelButtons[0]');
    await frames(page, 20);
    assert.equal((await state(page)).scene, 'Level_Screen');
    release();
    const s = await waitForScene(page, 'LevelScreen_3');
    await frames(page, 60);
    assert.equal((await state(page)).scene, s.scene);
  });
});

describe('the back key', () => {
  let page;
  before(async () => { page = await openPage(web.browser, 'phone'); });
  after(async () => { await page?.close(); });

  test('elsewhere it is ignored and the page stays; on the title it goes back past the game', async () => {
    await page.goto(web.site.url + 'before.html');
    await page.goto(gameUrl(web.site));
    const title = await settled(page, 'HelloWorld', 'playButton');
    await tapNode(page, title, 'playButton');
    await waitForScene(page, 'Level_Screen');
    const game = page.url();
    await page.evaluate(() => history.back());
    await frames(page, 30);
    assert.equal(page.url(), game);
    assert.equal((await state(page)).scene, 'Level_Screen');

    const select = await settled(page, 'Level_Screen', 'returnButton');
    await tapNode(page, select, 'returnButton');
    await waitForState(page, (s) => s.scene === 'HelloWorld' && !s.transition);
    await page.evaluate(() => history.back());
    // The game's own step back is a navigation within the page; leaving loads the page before.
    const deadline = Date.now() + 15_000;
    while (new URL(page.url()).pathname !== '/before.html' && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.equal(new URL(page.url()).pathname, '/before.html', page.messages.join('\n'));
  });
});
