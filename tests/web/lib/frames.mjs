// Frame figures for the benchmark: the mid-play level scene on a phone, its main-thread
// time per frame against the floor page (tests/web/floor.html: raw WebGL drawing the
// same triangles with the same pictures, packed into as few textures as fit), and the
// long tasks that finds and misses cause.
import { DEVICES, openPage } from './browser.mjs';
import { gameUrl, settled, tapDesign, tapNode } from './game.mjs';

const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p / 100 * s.length))]; };

// The desktop benchmark's mid-play: fifteen misses, the first group found, the second
// group in, the hint's recharge running, star effects alive.
export async function toMidPlay(page, server) {
  await page.goto(gameUrl(server, { level: 1 }));
  let s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  for (let i = 0; i < 15; ++i) await tapDesign(page, 150 + 45 * i, 700 - 20 * (i % 5));
  for (let k = 0; k < 5; ++k) await tapNode(page, s, `objectSprites[${k}]`);
  s = await settled(page, 'LevelScreen_1', 'thumbSprites[9]', (x) => x.layer.groupFound === 1000);
  await tapNode(page, s, 'hintEyeIdle');
  await tapNode(page, s, 'objectSprites[5]');
}

// Frame intervals and main-thread time (the DevTools Protocol's TaskDuration: every
// task of the page's main thread, the game's and the browser's) over `frames` frames,
// and the draw calls of one frame.
export async function measureFrames(page, frames = 600) {
  await page.cdp.send('Performance.enable');
  // the first frames after a page is thawed catch up
  await page.evaluate(() => new Promise((r) => { let n = 0; const f = () => (++n < 10 ? requestAnimationFrame(f) : r()); requestAnimationFrame(f); }));
  const busy = async () => (await page.cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const busy0 = await busy();
  const out = await page.evaluate((frames) => new Promise((resolve) => {
    const intervals = [];
    let last = 0;
    let draws = -1, counted = 0;
    const gl = WebGLRenderingContext.prototype;
    const drawElements = gl.drawElements, drawArrays = gl.drawArrays;
    const step = (t) => {
      if (last) intervals.push(t - last);
      last = t;
      // the draw calls of the most drawn of ten frames (a slowed page may skip drawing
      // one when no step of game time is due), then the functions put back
      draws = Math.max(draws, counted);
      counted = 0;
      if (intervals.length === 10) {
        gl.drawElements = function (...a) { ++counted; return drawElements.apply(this, a); };
        gl.drawArrays = function (...a) { ++counted; return drawArrays.apply(this, a); };
      } else if (intervals.length === 20) {
        gl.drawElements = drawElements;
        gl.drawArrays = drawArrays;
      }
      if (intervals.length < frames) requestAnimationFrame(step); else resolve({ intervals, draws });
    };
    requestAnimationFrame(step);
  }), frames);
  const busyMs = (await busy() - busy0) * 1000 / out.intervals.length;
  return { frames: out.intervals.length, p50: pct(out.intervals, 50), p95: pct(out.intervals, 95), p99: pct(out.intervals, 99), busyMs, draws: out.draws };
}

// The game's main-thread time per mid-play frame against the floor page's drawing the
// frame captured from it (its pictures in one atlas, one draw call), and against the
// same page drawing with a texture a picture and the game's draw calls (?split: what an
// atlas would save), all open, measured in turns (`rounds` of `frames` frames each)
// while the others idle, so the machine's load falls on all alike: the median of each
// page's rounds and of the rounds' ratios to the floor.
export async function gameAgainstFloor(browser, server, floorServer, { cpu = 4, rounds = 5, frames = 150 } = {}) {
  const game = await openPage(browser, 'phone');
  await toMidPlay(game, server);
  const floors = [];
  for (const query of ['', '?split']) {
    const floor = await openPage(browser, 'phone');
    await floor.goto(floorServer.url + 'floor.html' + query);
    await floor.waitForFunction(() => window.floor?.ready, { timeout: 120_000 });
    floors.push(floor);
  }
  const [floor, split] = floors;
  for (const p of [game, ...floors]) await p.cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  // Headless Chromium gives a thawed page no animation frames, so a page waiting its
  // turn idles instead: the game in the background (it draws nothing), a floor page
  // paused.
  const idle = (page, on) => (page === game ? game.evaluate((on) => window.hiddenTen.setHidden(on), on)
    : page.evaluate((on) => { window.floor.paused = on; }, on));
  for (const p of [game, ...floors]) await idle(p, true);
  const runs = { game: [], floor: [], split: [], ratio: [], splitRatio: [] };
  let draws = {};
  for (let i = 0; i < rounds; ++i) {
    const turn = async (page) => {
      await idle(page, false);
      const m = await measureFrames(page, frames);
      await idle(page, true);
      return m;
    };
    const g = await turn(game);
    const f = await turn(floor);
    const s = await turn(split);
    runs.game.push(g.busyMs);
    runs.floor.push(f.busyMs);
    runs.split.push(s.busyMs);
    runs.ratio.push(g.busyMs / f.busyMs);
    runs.splitRatio.push(s.busyMs / f.busyMs);
    draws = { game: g.draws, floor: f.draws, split: s.draws };
  }
  const extra = await floor.evaluate(() => ({ atlases: window.floor.atlases, triangles: window.floor.triangles }));
  for (const p of [game, ...floors]) await p.browserContext().close();
  const med = (xs) => pct(xs, 50);
  return { game: med(runs.game), floor: med(runs.floor), split: med(runs.split), ratio: med(runs.ratio),
    splitRatio: med(runs.splitRatio), runs, draws, ...extra };
}

export async function midPlay(browser, server, { scale = 3, cpu = 1 } = {}) {
  const page = await openPage(browser, 'phone');
  await page.setViewport({ ...DEVICES.phone, deviceScaleFactor: scale });
  await toMidPlay(page, server);
  await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  const r = await measureFrames(page);
  await page.browserContext().close();
  return r;
}

// Records every texture's pixels and the draws of one frame (from one clear to the
// next) as the WebGL calls give them, in one vertex form: x, y (float), r, g, b, a
// (bytes), u, v (float), 20 bytes.
function installCapture() {
  const gl = WebGLRenderingContext.prototype;
  const pixels = new Map(); // WebGLTexture -> { w, h, data }
  const buffers = new Map(); // WebGLBuffer -> bytes
  const attribs = [];
  let texture = null, arrayBuffer = null, elementBuffer = null;
  const cap = { state: 'idle', draws: [], textures: pixels };
  window.benchCapture = cap;
  const wrap = (name, after) => {
    const f = gl[name];
    gl[name] = function (...a) { const r = f.apply(this, a); after.call(this, a, r); return r; };
  };
  const sourcePixels = (source) => {
    const c = new OffscreenCanvas(source.width, source.height);
    const g = c.getContext('2d');
    g.drawImage(source, 0, 0);
    return new Uint8Array(g.getImageData(0, 0, source.width, source.height).data.buffer);
  };
  wrap('bindTexture', (a) => { if (a[0] === 0x0de1) texture = a[1]; });
  wrap('bindBuffer', (a) => { if (a[0] === 0x8892) arrayBuffer = a[1]; else elementBuffer = a[1]; });
  wrap('bufferData', (a) => {
    const target = a[0] === 0x8892 ? arrayBuffer : elementBuffer;
    if (ArrayBuffer.isView(a[1])) buffers.set(target, new Uint8Array(a[1].buffer, a[1].byteOffset, a[1].byteLength).slice());
    else if (typeof a[1] === 'number') buffers.set(target, new Uint8Array(a[1]));
  });
  wrap('bufferSubData', (a) => {
    const bytes = buffers.get(a[0] === 0x8892 ? arrayBuffer : elementBuffer);
    if (bytes && ArrayBuffer.isView(a[2])) bytes.set(new Uint8Array(a[2].buffer, a[2].byteOffset, a[2].byteLength), a[1]);
  });
  wrap('vertexAttribPointer', (a) => { attribs[a[0]] = { size: a[1], type: a[2], normalized: a[3], stride: a[4], offset: a[5] }; });
  wrap('texImage2D', function (a) {
    if (a.length >= 9) {
      const [, , , w, h, , format, , data] = a;
      pixels.set(texture, { w, h, data: data ? new Uint8Array(data.buffer, data.byteOffset, w * h * 4).slice() : new Uint8Array(w * h * 4) });
      if (format !== 0x1908) pixels.get(texture).data.fill(255);
    } else {
      const source = a[5];
      pixels.set(texture, { w: source.width, h: source.height, data: sourcePixels(source) });
    }
  });
  wrap('texSubImage2D', function (a) {
    const t = pixels.get(texture);
    if (!t) return;
    let x, y, w, h, data;
    if (a.length >= 9) [, , x, y, w, h, , , data] = a;
    else {
      [, , x, y] = a;
      ({ width: w, height: h } = a[6]);
      data = sourcePixels(a[6]);
    }
    const src = new Uint8Array(data.buffer, data.byteOffset, w * h * 4);
    for (let row = 0; row < h; ++row) t.data.set(src.subarray(row * w * 4, (row + 1) * w * 4), ((y + row) * t.w + x) * 4);
  });
  wrap('clear', function () {
    if (cap.state === 'armed') cap.state = 'recording';
    else if (cap.state === 'recording') { cap.state = 'done'; cap.width = this.drawingBufferWidth; cap.height = this.drawingBufferHeight; }
  });
  wrap('drawElements', function (a) {
    if (cap.state !== 'recording') return;
    const [, count, type, offset] = a;
    const indexBytes = buffers.get(elementBuffer);
    const indices = type === 0x1403 ? new Uint16Array(indexBytes.buffer, offset, count) : new Uint32Array(indexBytes.buffer, offset, count);
    const vb = buffers.get(arrayBuffer);
    const view = new DataView(vb.buffer);
    // the vertices this draw uses, renumbered from 0
    const used = new Map();
    const out = [];
    const read = (at, type, normalized) => (type === 0x1406 ? view.getFloat32(at, true)
      : type === 0x1401 ? (normalized ? view.getUint8(at) / 255 : view.getUint8(at)) : view.getUint16(at, true));
    const vertex = (i) => {
      const [p, c, t] = [attribs[0], attribs[1], attribs[2]];
      const at = (a, k) => read(i * a.stride + a.offset + k * (a.type === 0x1406 ? 4 : a.type === 0x1401 ? 1 : 2), a.type, a.normalized);
      return [at(p, 0), at(p, 1), ...[0, 1, 2, 3].map((k) => Math.round(at(c, k) * (c.normalized ? 255 : 1))), at(t, 0), at(t, 1)];
    };
    const remapped = [];
    for (const i of indices) {
      if (!used.has(i)) { used.set(i, used.size); out.push(vertex(i)); }
      remapped.push(used.get(i));
    }
    cap.draws.push({ texture, vertices: out, indices: remapped });
  });
}

// One mid-play frame of the game as WebGL drew it: { width, height, textures: [{ w, h,
// base64 }], draws: [{ texture (index), vertices: [[x, y, r, g, b, a, u, v]], indices }] }.
export async function captureFrame(browser, server) {
  const page = await openPage(browser, 'phone');
  await page.evaluateOnNewDocument(installCapture);
  await toMidPlay(page, server);
  await page.evaluate(() => { window.benchCapture.state = 'armed'; });
  await page.waitForFunction(() => window.benchCapture.state === 'done', { polling: 50 });
  const frame = await page.evaluate(() => {
    const cap = window.benchCapture;
    const order = [];
    const draws = cap.draws.map((d) => {
      let i = order.indexOf(d.texture);
      if (i < 0) i = order.push(d.texture) - 1;
      return { texture: i, vertices: d.vertices, indices: d.indices };
    });
    const b64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const textures = order.map((t) => { const p = cap.textures.get(t); return { w: p.w, h: p.h, base64: b64(p.data) }; });
    return { width: cap.width, height: cap.height, textures, draws };
  });
  await page.browserContext().close();
  return frame;
}

// Long tasks (over 50 ms) and the longest main-thread task on each of a series of
// misses and finds in level 1, at `cpu` times slower, without polling the game's state
// between the taps (the state line is costly to build).
export async function spikes(browser, server, { cpu = 4 } = {}) {
  const page = await openPage(browser, 'phone');
  await page.evaluateOnNewDocument(() => {
    window.benchLong = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.benchLong.push({ start: e.startTime, ms: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.goto(gameUrl(server, { level: 1 }));
  const s = await settled(page, 'LevelScreen_1', 'thumbSprites[4]');
  await page.cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  await page.evaluate(() => { window.benchLong.length = 0; });
  await page.cdp.send('Performance.enable');
  const busy = async () => (await page.cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value * 1000;
  const taps = [];
  // each tap gets a second; its main-thread time over that second less an idle second's
  const window = async (what, tap) => {
    const t = await page.evaluate(() => performance.now());
    const b0 = await busy();
    await tap();
    await page.evaluate(() => new Promise((r) => setTimeout(r, 1000)));
    taps.push({ what, t, busyMs: await busy() - b0 });
  };
  await window('idle', async () => {});
  for (let i = 0; i < 6; ++i) await window('miss', () => tapDesign(page, 150 + 45 * i, 700 - 20 * (i % 5)));
  for (let k = 0; k < 5; ++k) await window('find', () => tapNode(page, s, `objectSprites[${k}]`));
  const long = await page.evaluate(() => window.benchLong);
  await page.browserContext().close();
  const during = (t0, t1) => long.filter((l) => l.start >= t0 && l.start < t1);
  return taps.map((tap, i) => {
    const end = taps[i + 1]?.t ?? Infinity;
    const ls = during(tap.t, end);
    return { what: tap.what, busyMs: tap.busyMs, longTasks: ls.length, longestMs: ls.reduce((m, l) => Math.max(m, l.ms), 0) };
  });
}
