// The decoding worker of pictures.js: turns a picture file's bytes into what the page
// uploads. At start it tries what this engine really offers in a worker and tells the
// page once: { type: 'ready', mode } with mode
//   'pixels'  createImageBitmap and a WebGL context of its own, which reads the pixels
//             back exactly as they would be uploaded (a 2-D canvas would premultiply
//             them, losing low alphas): the page only copies them into the texture;
//   'bitmap'  createImageBitmap, but no WebGL here (WebKitGTK: OffscreenCanvas exists,
//             its getContext('webgl') gives null): the decoded bitmap goes to the page,
//             transferred, and the page uploads it (the probe's bitmap rides along: the
//             page tries it in its WebGL first, as WebKitGTK's refuses such bitmaps);
//   'page'    neither: the page decodes itself.
// Then { id, bytes } in, and out { id, width, height, pixels } ('pixels'), { id, bitmap }
// ('bitmap'), or { id, bytes, error } with the bytes handed back for the page to try.
'use strict';

// A 2 x 1 PNG: an opaque pixel (200, 100, 50) and one at alpha 64 (10, 20, 30, 64),
// which a premultiplying path would change.
const PROBE = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR42mM4kWL0n0tEzgEAEAwC2ve+S8IAAAAASUVORK5CYII='), (c) => c.charCodeAt(0));
const PROBE_PIXELS = [200, 100, 50, 255, 10, 20, 30, 64];
const OPTIONS = { premultiplyAlpha: 'none', colorSpaceConversion: 'none' };

let gl = null, texture = null;
function makeContext() {
  try {
    gl = new OffscreenCanvas(1, 1).getContext('webgl', { premultipliedAlpha: false, antialias: false });
  } catch (e) {
    gl = null;
  }
  if (!gl) return false;
  texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
  return true;
}

function readBack(bitmap) {
  const width = bitmap.width, height = bitmap.height;
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  const pixels = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  // a small texture keeps the worker's memory small between pictures
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  return { width, height, pixels };
}

const decode = (bytes) => createImageBitmap(new Blob([bytes]), OPTIONS);

// What works here, tried on the probe picture. The WebGL context is made at once: the
// browser's first one sets up its GPU side (a fifth of a second on a slow phone), which
// is then done here, off the page's main thread, while the program downloads.
async function probe() {
  let bitmap;
  try {
    if (typeof createImageBitmap !== 'function') return { mode: 'page', why: 'no createImageBitmap in workers' };
    bitmap = await decode(PROBE);
  } catch (e) {
    return { mode: 'page', why: 'createImageBitmap fails in workers (' + (e && e.message || e) + ')' };
  }
  if (typeof OffscreenCanvas === 'function' && makeContext()) {
    const { pixels } = readBack(bitmap);
    if (PROBE_PIXELS.every((v, i) => pixels[i] === v)) {
      bitmap.close();
      return { mode: 'pixels' };
    }
    gl = null;
    return { mode: 'bitmap', bitmap, why: 'WebGL in workers reads back ' + Array.from(pixels).join(',') };
  }
  return { mode: 'bitmap', bitmap, why: 'no WebGL in workers' };
}

let mode = 'page';
const ready = probe().then((found) => {
  mode = found.mode;
  if (mode === 'bitmap') {
    try {
      postMessage({ type: 'ready', mode, why: found.why, probe: found.bitmap }, [found.bitmap]);
      return;
    } catch (e) {
      mode = 'page';
      found.why = 'ImageBitmap transfer fails (' + (e && e.message || e) + ')';
    }
  }
  postMessage({ type: 'ready', mode, why: found.why || '' });
});

onmessage = async (e) => {
  await ready;
  const { id, bytes } = e.data;
  try {
    if (mode === 'page') throw new Error('decoded on the page');
    const bitmap = await decode(bytes);
    if (mode === 'bitmap') {
      postMessage({ id, bitmap }, [bitmap]);
      return;
    }
    const { width, height, pixels } = readBack(bitmap);
    bitmap.close();
    postMessage({ id, width, height, pixels }, [pixels.buffer]);
  } catch (error) {
    postMessage({ id, bytes, error: String(error && error.message || error) }, [bytes.buffer]);
  }
};
