// What the tests know about the game's page: its address with parameters, its state
// and trace functions, and where a node of the running scene is drawn on the screen.
import { writeFileSync } from 'node:fs';
import { touch } from './browser.mjs';

export function gameUrl(server, params = {}) {
  const q = Object.entries(params).map(([k, v]) => (v === true ? k : `${k}=${encodeURIComponent(v)}`));
  return server.url + (q.length ? `?${q.join('&')}` : '');
}

export async function state(page) {
  return page.evaluate(() => JSON.parse(window.hiddenTen.state()));
}

// Polls the page until the game has started and check(state) holds.
export async function waitForState(page, check, { timeout = 30_000, what = 'the expected state' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await page.evaluate(() => (window.hiddenTen?.state ? window.hiddenTen.state() : null));
    if (last) {
      const s = JSON.parse(last);
      if (check(s)) return s;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}; last state: ${last ? last.slice(0, 400) : 'none'}\n` +
        `console:\n${page.messages.join('\n')}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The scene running and at rest (no transition), optionally with a check on it.
export function waitForScene(page, scene, check = () => true, timeout) {
  return waitForState(page, (s) => s.scene === scene && !s.transition && check(s), { timeout, what: `scene ${scene}` });
}

// The scene at rest with the named node on the screen and standing still for a third of
// a second of game time (buttons wait off screen, then slide in; thumbnails bounce).
export async function settled(page, scene, name, check = () => true) {
  let box = '', since = -1;
  // The loading cover lies over the canvas (and takes its touches) until the first frame
  // drawn with the title's pictures: a page still loading is not settled.
  await page.waitForFunction(() => window.hiddenTen && window.hiddenTen.status !== 'loading', { timeout: 60_000, polling: 50 });
  return waitForScene(page, scene, (s) => {
    const b = s.nodes.find((n) => n.name === name)?.box;
    const now = JSON.stringify(b);
    if (now !== box) {
      box = now;
      since = s.t;
    }
    const onScreen = b && b[0] >= 0 && b[1] >= 0 && b[1] + b[3] <= 768;
    return onScreen && check(s) && s.t - since >= 0.33;
  });
}

export function node(s, name) {
  const n = s.nodes.find((x) => x.name === name);
  if (!n) throw new Error(`no node ${name} in ${s.scene}`);
  return n;
}

// The CSS pixel at which a point of the running layer (design units, y up) is drawn.
// Under the fixed-height policy one design unit is canvas height / 768 pixels on both
// axes, from the canvas's bottom-left corner; in the kept shape (?shape=keep, or the
// page's switch) the 1024 x 768 design is fitted whole and centred, with bars beside it.
export async function screenPoint(page, x, y) {
  return page.evaluate((x, y) => {
    const r = document.querySelector('canvas').getBoundingClientRect();
    const shape = new URLSearchParams(location.search).get('shape') || localStorage.getItem('hidden-ten.shape');
    if (shape === 'keep') {
      const k = Math.min(r.width / 1024, r.height / 768);
      const left = r.left + (r.width - 1024 * k) / 2, top = r.top + (r.height - 768 * k) / 2;
      return { x: left + x * k, y: top + (768 - y) * k };
    }
    const k = r.height / 768;
    return { x: r.left + x * k, y: r.top + r.height - y * k };
  }, x, y);
}

// Touches the centre of a node's bounding box as drawn, like a finger would.
export async function tapNode(page, s, name) {
  const b = node(s, name).box;
  const p = await screenPoint(page, b[0] + b[2] / 2, b[1] + b[3] / 2);
  await touch(page, 'touchStart', [p]);
  await nextFrame(page);
  await touch(page, 'touchEnd', []);
  return p;
}

export async function tapDesign(page, x, y) {
  const p = await screenPoint(page, x, y);
  await touch(page, 'touchStart', [p]);
  await nextFrame(page);
  await touch(page, 'touchEnd', []);
}

export function nextFrame(page) {
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
}

// The frame as the game drew it, through the page's own screenshot function.
export async function gameScreenshot(page, file) {
  const url = await page.evaluate(() => window.hiddenTen.screenshot());
  writeFileSync(file, Buffer.from(url.replace(/^data:image\/png;base64,/, ''), 'base64'));
}

export async function traceLines(page) {
  return page.evaluate(() => window.hiddenTen.trace());
}

// The trace of a ?script= run, once the script has ended; an error the page reports
// (a script that cannot be fetched or read) fails at once with its message.
export async function scriptEnd(page, timeout = 120_000) {
  await page.waitForFunction(() => window.hiddenTen && ['done', 'error'].includes(window.hiddenTen.status),
    { timeout, polling: 100 });
  const { status, error } = await page.evaluate(() => ({ status: hiddenTen.status, error: hiddenTen.error }));
  if (status === 'error') throw new Error(`the page stopped: ${error}`);
  return page.evaluate(() => window.hiddenTen.scriptDone);
}
