// The three browser engines behind one small interface, for tests that run the same
// steps in each: Chromium (puppeteer over the DevTools Protocol, headless), WebKit
// (WebKitGTK's MiniBrowser through WebKitWebDriver, plain W3C WebDriver calls) and
// Firefox (firefox-esr, puppeteer over WebDriver BiDi). WebKit and Firefox draw WebGL
// only with a display: they get a virtual one (Xvfb) of their own. Each engine gives
//   open(url)              the page, in a viewport of width x height CSS pixels at scale 1
//   evaluate(fn, ...args)  fn's result in the page (awaited when it is a promise)
//   mouse('down'|'up', x, y) the left button, as the engine's own input (a user gesture)
//   close()
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { freePort } from './net.mjs';
import { CHROMIUM, launch } from './browser.mjs';

export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
export const WEBKITDRIVER = '/usr/bin/WebKitWebDriver';
export const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
export const XVFB = '/usr/bin/Xvfb';

// What each engine needs installed (tools/setup --web installs them).
export const NEEDS = {
  chromium: [CHROMIUM],
  webkit: [WEBKITDRIVER, MINIBROWSER, XVFB],
  firefox: [FIREFOX, XVFB],
};
export const missing = (engine) => NEEDS[engine].filter((f) => !existsSync(f));

// Run first in the page under test: its animation frames run only when the test asks
// (testClock.run(count)), each one 60 Hz step (16,667 us) after the last, and the next
// waits until the pictures asked for are decoded, so every engine draws the same frames
// whatever its speed.
function clock() {
  let callbacks = [];
  let frame = 0;
  window.requestAnimationFrame = (callback) => callbacks.push(callback);
  window.cancelAnimationFrame = () => {};
  const pictures = () => (window.hiddenTenPictures ? window.hiddenTenPictures.pending : 0);
  window.testClock = {
    get frame() { return frame; },
    async run(count) {
      for (let i = 0; i < count; ++i) {
        ++frame;
        const now = (frame * 16667 + 0.5) / 1000;
        const due = callbacks;
        callbacks = [];
        for (const callback of due) callback(now);
        if (window.hiddenTenPictures) window.hiddenTenPictures.handOffAll();
        while (pictures()) await new Promise((resolve) => setTimeout(resolve, 1));
      }
    },
  };
}

// The files that give a page on the clock above: the site's index.html with the clock's
// script first (clocked.html), and the script beside it.
export function clockedPage(site) {
  const html = readFileSync(join(site, 'index.html'), 'utf8').replace('<head>', '<head>\n<script src="test-clock.js"></script>');
  return { '/test-clock.js': `'use strict';\n(${clock})();\n`, '/clocked.html': html };
}

// A virtual display: Xvfb picks a free display number and writes it to the pipe.
async function startXvfb() {
  const xvfb = spawn(XVFB, ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let errors = '';
  xvfb.stderr.on('data', (d) => { errors += d; });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(':' + text.trim());
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors}`)));
  });
  return { display, stop: () => xvfb.kill('SIGTERM') };
}

// fn()'s first truthy value, asked every 50 ms; a timeout names `what`.
export async function until(what, fn, timeout = 60_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Chromium and Firefox: a puppeteer page.
function puppeteerEngine(name, browser, page, width, height, stop) {
  page.messages = [];
  page.on('console', (m) => page.messages.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => page.messages.push(`pageerror: ${e.message}`));
  return {
    name,
    messages: page.messages,
    async open(url) {
      await page.setViewport({ width, height, deviceScaleFactor: 1 });
      await page.goto(url);
    },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    async mouse(phase, x, y) {
      if (phase === 'down') {
        await page.mouse.move(x, y);
        await page.mouse.down();
      } else await page.mouse.up();
    },
    async close() {
      await browser.close().catch(() => {});
      stop?.();
    },
  };
}

async function chromium(width, height) {
  const browser = await launch();
  const page = await (await browser.createBrowserContext()).newPage();
  return puppeteerEngine('chromium', browser, page, width, height);
}

async function firefox(width, height) {
  const x = await startXvfb();
  try {
    // Headless Firefox makes no WebGL context here; with a window (on the virtual
    // display) and WebGL allowed on this GPU-less machine, it does.
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: false, protocolTimeout: 120_000,
      env: { ...process.env, DISPLAY: x.display },
      extraPrefsFirefox: { 'webgl.force-enabled': true },
    });
    const page = (await browser.pages())[0] || (await browser.newPage());
    return puppeteerEngine('firefox', browser, page, width, height, x.stop);
  } catch (e) {
    x.stop();
    throw e;
  }
}

async function webkit(width, height) {
  const x = await startXvfb();
  const port = await freePort();
  const driver = spawn(WEBKITDRIVER, [`--port=${port}`], { stdio: 'ignore', env: { ...process.env, DISPLAY: x.display } });
  const base = `http://127.0.0.1:${port}`;
  let session = null;
  const call = async (method, path, body) => {
    const res = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' }, body: body && JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(json.value).slice(0, 500)}`);
    return json.value;
  };
  const close = async () => {
    if (session) await call('DELETE', `/session/${session}`).catch(() => {});
    driver.kill('SIGTERM');
    x.stop();
  };
  try {
    await until('WebKitWebDriver to start', () => fetch(`${base}/status`).then((r) => r.ok, () => false), 30_000);
    session = (await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] } } },
    })).sessionId;
  } catch (e) {
    await close();
    throw e;
  }
  const at = (path) => `/session/${session}${path}`;
  const evaluate = async (fn, ...args) => {
    const result = await call('POST', at('/execute/async'), {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
          .then((value) => done({ value }), (e) => done({ error: [String(e), e && e.stack].join(' at ') }));`,
      args,
    });
    if (result.error) throw new Error(`WebKit: ${result.error}`);
    return result.value;
  };
  return {
    name: 'webkit',
    messages: [],
    async open(url) {
      // the window's size less its frame is the viewport: made width x height
      await call('POST', at('/window/rect'), { width, height });
      const [w, h] = await evaluate(() => [innerWidth, innerHeight]);
      await call('POST', at('/window/rect'), { width: 2 * width - w, height: 2 * height - h });
      await call('POST', at('/url'), { url });
    },
    evaluate,
    async mouse(phase, x, y) {
      const actions = phase === 'down'
        ? [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' }, { type: 'pointerDown', button: 0 }]
        : [{ type: 'pointerUp', button: 0 }];
      await call('POST', at('/actions'), { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
    },
    close,
  };
}

export const ENGINES = { chromium, webkit, firefox };
