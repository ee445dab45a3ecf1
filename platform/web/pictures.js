// Pictures decoded by the browser off the main thread. The game (WebBackend::loadPicture)
// makes each picture's texture at the size its file's header gives, transparent, and
// asks for its pixels here; the decoding workers (picture-decoder.js) decode the file
// with the browser's own decoder and the result goes into the texture the moment it
// comes, a frame or two later, so building a scene costs no decoding on the main
// thread. Pixels stay exactly as in the file (no premultiplied alpha, no colour
// conversion), as the game's own decoder gives them.
//
// What a worker can do is tried, not assumed from the classes that exist: with WebGL in
// the worker it sends the pixels; without, it sends the decoded bitmap and the page
// uploads it, where the page's WebGL takes the probe's bitmap (WebKitGTK's refuses
// bitmaps made in workers); otherwise, without createImageBitmap in workers, without
// workers, or for a picture the worker could not decode, the page decodes. A browser that can decode no
// picture at all ends the start with a message, rather than running a black game.
(function () {
  'use strict';
  const OPTIONS = { premultiplyAlpha: 'none', colorSpaceConversion: 'none' };
  // The worker's probe picture (picture-decoder.js), for the page's own decoder.
  const PROBE = 'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAAEUlEQVR42mM4kWL0n0tEzgEAEAwC2ve+S8IAAAAASUVORK5CYII=';
  // The worker's file: its hashed address in the built site (the page's code list),
  // or beside this script.
  const script = document.currentScript;
  const codeList = document.querySelector('meta[name=hidden-ten-code]');
  const hashed = codeList && JSON.parse(codeList.content)['picture-decoder.js'];
  const workerUrl = new URL(hashed || 'picture-decoder.js', hashed ? location.href : (script && script.src) || location.href).href;

  const inFlight = new Map(); // request id -> request, while a worker has it
  const queued = []; // requests made before the workers said what they can do
  let workers = null;
  let mode = typeof Worker === 'function' ? '' : 'page'; // '' until the first worker reports
  let why = typeof Worker === 'function' ? '' : 'no workers';
  let nextId = 1;
  let decoded = 0;
  let failed = 0;
  let onPage = 0; // decodes running on the page
  let probe = null; // the worker's probe bitmap, in 'bitmap' mode until tried in a texture
  let pageDecoder = null; // a promise: whether the page's createImageBitmap works

  function cannotDecode(detail) {
    const text = 'this browser can\'t decode the game\'s pictures (' + detail + ')';
    if (globalThis.hiddenTenPage) globalThis.hiddenTenPage.fail(text);
    else console.error('hidden-ten: ' + text);
  }

  // Tried once, when the page first has to decode: a browser where that fails too
  // can't show the game.
  function pageDecodes() {
    if (!pageDecoder) {
      pageDecoder = (typeof createImageBitmap !== 'function' ? Promise.reject(new Error('no createImageBitmap'))
        : createImageBitmap(new Blob([Uint8Array.from(atob(PROBE), (c) => c.charCodeAt(0))]), OPTIONS))
        .then((bitmap) => { bitmap.close(); return true; },
          (e) => { cannotDecode((why ? why + '; ' : '') + 'on the page: ' + (e && e.message || e)); return false; });
    }
    return pageDecoder;
  }

  function startWorkers() {
    const count = Math.max(1, Math.min(3, (navigator.hardwareConcurrency || 2) - 1));
    workers = [];
    for (let i = 0; i < count; ++i) {
      let worker;
      try {
        worker = new Worker(workerUrl);
      } catch (e) {
        workersFailed('the decoding worker can\'t start (' + e.message + ')');
        return;
      }
      worker.onmessage = (e) => arrived(e.data);
      // its file missing or not a script (a sign-in page in its place)
      worker.onerror = (e) => {
        e.preventDefault();
        workersFailed('the decoding worker ' + workerUrl + ' did not load');
      };
      workers.push(worker);
    }
  }

  function workersFailed(reason) {
    if (mode) return;  // workers that ran answer for their own failures
    console.warn('[pictures] ' + reason + '; the page decodes them');
    workers = [];
    ready({ mode: 'page', why: reason });
  }

  function ready(m) {
    if (mode || m.mode !== 'bitmap') {
      if (m.probe) m.probe.close();
      if (mode) return;
    }
    mode = m.mode;
    why = m.why || '';
    probe = m.probe || null;
    if (mode !== 'pixels') console.info('[pictures] decoded ' + (mode === 'bitmap' ? 'in workers, uploaded on the page' : 'on the page') + ': ' + why);
    if (mode === 'page') pageDecodes();
    for (const request of queued.splice(0)) send(request);
  }

  function arrived(m) {
    if (m.type === 'ready') return ready(m);
    const request = inFlight.get(m.id);
    inFlight.delete(m.id);
    if (!request) return;
    if (m.error) {
      // the worker can't: the page tries
      request.bytes = m.bytes;
      decodeHere(request);
    } else if (m.bitmap) {
      request.done(m.bitmap.width, m.bitmap.height, m.bitmap);
    } else {
      request.done(m.width, m.height, m.pixels);
    }
  }

  function undecodableFile(path, e) {
    ++failed;
    console.warn('[pictures] ' + path + ': the browser can\'t decode it (' + (e && e.message || e) + ')');
  }

  function decodeHere(request) {
    ++onPage;
    pageDecodes()
      .then((works) => {
        if (!works) throw new Error(why);
        return createImageBitmap(new Blob([request.bytes]), OPTIONS);
      })
      .then((bitmap) => request.done(bitmap.width, bitmap.height, bitmap), (e) => {
        if (request.undecodable) return request.undecodable(e);
        undecodableFile(request.path, e);
      })
      .finally(() => { --onPage; });
  }

  // Whether the page's WebGL takes a bitmap made in a worker, tried with the probe's
  // (WebKitGTK's refuses them: INVALID_VALUE); where it doesn't, the page decodes. The
  // picture's texture is bound again after (the game goes on setting it up).
  function tryBitmaps(gl, pictureTexture) {
    const texture = gl.createTexture();
    gl.getError();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, probe);
    const error = gl.getError();
    gl.deleteTexture(texture);
    gl.bindTexture(gl.TEXTURE_2D, pictureTexture);
    probe.close();
    probe = null;
    if (error === gl.NO_ERROR) return;
    mode = 'page';
    why += '; WebGL refuses bitmaps made in workers';
    console.info('[pictures] WebGL refuses bitmaps made in workers here; the page decodes');
    pageDecodes();
  }

  function send(request) {
    if (probe) tryBitmaps(request.gl, request.texture);
    if (mode === 'page' || !workers.length) return decodeHere(request);
    const id = nextId++;
    inFlight.set(id, request);
    workers[id % workers.length].postMessage({ id, bytes: request.bytes }, [request.bytes.buffer]);
  }

  // Pictures decoded before the game asks for them (the title's, as they arrive, while
  // the program starts): file name -> { length, result, waiting }, until asked for.
  const ahead = new Map();
  const baseName = (path) => path.slice(path.lastIndexOf('/') + 1);
  function takeAhead(path, length, done) {
    const entry = ahead.get(baseName(path));
    if (!entry || entry.length !== length) return false;
    ahead.delete(baseName(path));
    if (entry.error) undecodableFile(path, entry.error);
    else if (entry.result) done(...entry.result);
    else entry.waiting = { done, path };
    return true;
  }

  // Pictures asked for but not yet handed to a worker. A scene's pictures are all asked
  // for in the frame that builds it (a level's some twenty, the tap's frame); copying
  // each file and posting it to a worker costs that frame a few milliseconds on a
  // phone, so the hand-offs go out a few a frame from the next frame on, well before
  // the scene is first drawn (the fade's half-way, some fifteen frames later).
  const HANDOFFS_PER_FRAME = 4;
  const deferred = [];
  let pumping = false;
  function handOff(count) {
    for (let n = 0; n < count && deferred.length; ++n) {
      const request = deferred.shift();
      if (!request.alive()) continue; // its texture went with its scene
      request.bytes = request.readBytes();
      request.readBytes = null;
      if (!workers && mode !== 'page') startWorkers();
      if (!mode) queued.push(request);
      else send(request);
    }
  }
  function handOffSome() {
    pumping = false;
    handOff(HANDOFFS_PER_FRAME);
    if (deferred.length) pumpNextFrame();
  }
  function pumpNextFrame() {
    if (pumping) return;
    pumping = true;
    requestAnimationFrame(handOffSome);
  }

  globalThis.hiddenTenPictures = {
    // Fills `texture` (WebGL's) of width x height on `gl` with the picture file of
    // `length` bytes once decoded, unless alive() says the texture is gone by then, or
    // the picture's size is not the one given. readBytes() gives the file's bytes (a
    // copy, handed over), called a frame or more later, when the picture goes to a
    // worker. It leaves the texture bound (the game binds its own at each frame).
    fill: function (gl, texture, alive, width, height, path, length, readBytes) {
      const done = (w, h, pixels) => {
        if (alive() && w === width && h === height) {
          gl.bindTexture(gl.TEXTURE_2D, texture);
          if (pixels.close) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
          else gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
          ++decoded;
        } else if (alive()) {
          ++failed;
          console.warn('[pictures] ' + path + ': decoded at ' + w + 'x' + h + ', its header says ' + width + 'x' + height);
        }
        if (pixels.close) pixels.close();
      };
      if (takeAhead(path, length, done)) return;
      deferred.push({ gl, texture, alive, path, readBytes, bytes: null, done });
      pumpNextFrame();
    },
    // Decodes the picture file `name`'s `bytes` (handed over) now, in a worker that reads
    // its pixels back, for the game's fill of that file later: where workers decode
    // otherwise, or with a decode of that name on its way, it does nothing.
    predecode: function (name, bytes) {
      if (mode !== 'pixels' || ahead.has(name)) return;
      const entry = { length: bytes.length, result: null, error: null, waiting: null };
      ahead.set(name, entry);
      // A file that can't be decoded is reported when the game asks for it, under the
      // game's path, once (a file the game itself turns down is reported by the game).
      send({ path: name, bytes, done: (...result) => {
        if (entry.waiting) entry.waiting.done(...result);
        else entry.result = result;
      }, undecodable: (e) => {
        if (entry.waiting) undecodableFile(entry.waiting.path, e);
        else entry.error = e;
      } });
    },
    // Hands every picture still waiting for a frame to the workers now: for a page whose
    // frames are stepped by its tests, which wait for every picture between frames.
    handOffAll: function () { handOff(deferred.length); },
    // Starts the workers (at once, ahead of the first picture: starting one and trying
    // what it can do takes a while).
    start: function () { if (!workers && mode !== 'page') startWorkers(); },
    // Pictures decoded and uploaded so far, those that could not be decoded, and those
    // on their way, not yet handed to a worker too (for tests).
    get decoded() { return decoded; },
    get failed() { return failed; },
    get pending() { return deferred.length + queued.length + inFlight.size + onPage; },
    // Where pictures are decoded: 'pixels' (workers, read back with their WebGL),
    // 'bitmap' (workers, uploaded on the page), 'page', or '' before the workers said.
    get mode() { return mode; },
  };
  globalThis.hiddenTenPictures.start();
  // Without workers the page decodes: whether it can is known before the game starts.
  if (mode === 'page') pageDecodes();
})();
