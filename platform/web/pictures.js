// Pictures decoded by the browser off the main thread. The game (WebBackend::loadPicture)
// makes each picture's texture at the size its file's header gives, transparent, and
// asks for its pixels here; a worker decodes the file with the browser's own decoder
// into RGBA and the pixels go into the texture the moment they come, a frame or two
// later, so building a scene costs no decoding on the main thread. Pixels stay
// exactly as in the file (no premultiplied alpha, no colour conversion), as the game's
// own decoder gives them. Where workers can't (no OffscreenCanvas), createImageBitmap
// decodes and WebGL uploads the bitmap here.
(function () {
  'use strict';
  // The worker: { id, bytes } in, { id, width, height, pixels } or { id, error } out.
  // createImageBitmap decodes; its own WebGL context reads the pixels back exactly as
  // they would be uploaded (a 2-D canvas would premultiply them, losing low alphas).
  const workerSource = `'use strict';
    let gl = null, texture = null;
    function context() {
      if (gl) return gl;
      gl = new OffscreenCanvas(1, 1).getContext('webgl', { premultipliedAlpha: false, antialias: false });
      if (!gl) throw new Error('no WebGL in the worker');
      texture = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
      return gl;
    }
    async function decode(bytes) {
      const bitmap = await createImageBitmap(new Blob([bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      const width = bitmap.width, height = bitmap.height;
      const gl = context();
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
      bitmap.close();
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      const pixels = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      // a small texture keeps the worker's memory small between pictures
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      return { width, height, pixels };
    }
    // Made at once: the browser's first WebGL context sets up its GPU side (a fifth of
    // a second on a slow phone), which is then done here, off the page's main thread,
    // while the program downloads, not when the game makes its canvas.
    try { context(); } catch (e) { /* said at the first picture */ }
    onmessage = async (e) => {
      const { id, bytes } = e.data;
      try {
        const { width, height, pixels } = await decode(bytes);
        postMessage({ id, width, height, pixels }, [pixels.buffer]);
      } catch (error) {
        postMessage({ id, error: String(error && error.message || error) });
      }
    };`;

  const waiting = new Map(); // request id -> { path, done(width, height, pixels or bitmap) }
  let workers = null;
  let nextId = 1;
  // Workers that can decode: where the page has OffscreenCanvas, workers have it too.
  const inWorkers = typeof OffscreenCanvas === 'function' && typeof Worker === 'function';
  let decoded = 0;

  function startWorkers() {
    const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
    const count = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
    workers = [];
    for (let i = 0; i < count; ++i) {
      const worker = new Worker(url);
      worker.onmessage = (e) => arrived(e.data);
      workers.push(worker);
    }
  }

  function arrived(m) {
    const request = waiting.get(m.id);
    waiting.delete(m.id);
    if (!request) return;
    if (m.error) {
      console.warn('[pictures] ' + request.path + ': the browser can\'t decode it (' + m.error + ')');
    } else {
      request.done(m.width, m.height, m.pixels);
    }
  }

  function decodeHere(request) {
    createImageBitmap(new Blob([request.bytes]), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' })
      .then((bitmap) => request.done(bitmap.width, bitmap.height, bitmap),
        (e) => console.warn('[pictures] ' + request.path + ': the browser can\'t decode it (' + e + ')'));
  }

  globalThis.hiddenTenPictures = {
    // Fills `texture` (WebGL's) of width x height on `gl` with the picture file's
    // `bytes` (handed over: the caller keeps no use of them) once decoded, unless
    // alive() says the texture is gone by then, or the picture's size is not the one
    // given. It leaves the texture bound (the game binds its own at each frame).
    fill: function (gl, texture, alive, width, height, path, bytes) {
      const done = (w, h, pixels) => {
        if (alive() && w === width && h === height) {
          gl.bindTexture(gl.TEXTURE_2D, texture);
          if (pixels.close) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
          else gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
          ++decoded;
        }
        if (pixels.close) pixels.close();
      };
      const request = { path, bytes, done };
      if (!inWorkers) return decodeHere(request);
      if (!workers) startWorkers();
      const id = nextId++;
      waiting.set(id, { path, done });
      workers[id % workers.length].postMessage({ id, bytes }, [bytes.buffer]);
    },
    // Starts the workers (at once, ahead of the first picture: starting one takes a while).
    start: function () { if (inWorkers && !workers) startWorkers(); },
    // Pictures decoded and uploaded so far, and those on their way (for tests).
    get decoded() { return decoded; },
    get pending() { return waiting.size; },
  };
  globalThis.hiddenTenPictures.start();
})();
