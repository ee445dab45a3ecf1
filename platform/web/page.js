// The page around the game: reads the URL parameters, loads the asset files into the
// in-memory file system in their groups (assets.json), shows the progress, starts
// main() once the title's files are in, keeps the store in localStorage, unlocks
// audio on the first touch, turns the history's back into the back key, and gives
// tests the window.hiddenTen functions (docs/web.md: "Functions for tests").
(function () {
  'use strict';
  const STORE_KEY = 'hidden-ten.store';
  const STORE_FILE = '/store/store.txt';
  const TRACE_FILE = '/run/trace.jsonl';
  const SCRIPT_FILE = '/run/script.txt';
  // Named to main() as --record's file; the game keeps the recording in memory.
  const RECORD_FILE = '/run/recording.txt';
  // The game's flag for each group of files (the site's list gives them).
  const GROUP_BITS = {};
  const params = new URLSearchParams(location.search);
  const scripted = params.has('script');
  const recording = params.has('record') && !scripted;
  // A scripted run, and a recording that opens a level, start once every file is in,
  // so they run exactly as on the desktop.
  const allFilesFirst = scripted || (recording && params.has('level'));

  const $ = (id) => document.getElementById(id);
  const status = { value: 'loading', scriptDone: false, loadedGroups: [], storeText: null };
  let started = false;
  let startedResolve;
  const startedPromise = new Promise((resolve) => { startedResolve = resolve; });
  let scriptResolve;
  const scriptPromise = new Promise((resolve) => { scriptResolve = resolve; });
  let screenshotWaiters = [];

  // A message over the game; `kind` names a passing one (the network's), which
  // hideMessage(kind) takes away once it no longer holds.
  let messageKind = '';
  function showMessage(text, fatal, kind = '') {
    if (status.value === 'error' && !fatal) return;
    const box = $('message');
    box.textContent = text;
    box.className = fatal ? 'fatal' : '';
    box.style.display = fatal ? 'flex' : 'block';
    messageKind = kind;
  }
  function hideMessage(kind) {
    if (!kind || messageKind !== kind) return;
    $('message').style.display = 'none';
    messageKind = '';
  }

  function fail(text) {
    if (status.value === 'error') return;
    console.error('hidden-ten: ' + text);
    status.value = 'error';
    status.error = text;
    $('loading').style.display = 'none';
    showMessage(text, true);
  }

  // --- the arguments of main(), in the desktop's option form ------------------------
  function argumentsFromUrl() {
    const args = [];
    if (params.has('level')) args.push('--level', params.get('level'));
    if (params.has('trace') || scripted) args.push('--trace', TRACE_FILE);
    // The address's shape, else the page's switch (shape.js), except for a script.
    const shape = params.get('shape') || (!scripted && window.hiddenTenShape && window.hiddenTenShape.stored());
    if (shape) args.push('--shape', shape);
    if (recording) args.push('--record', RECORD_FILE);
    if (scripted) {
      args.push('--script', SCRIPT_FILE);
      if (params.has('size')) args.push('--size', params.get('size'));
    }
    return args;
  }

  // --- asset loading ----------------------------------------------------------------
  // Every file is fetched in the order the player needs it: the title's pictures (the
  // game starts on them), the level select's, the title music, then the levels' in the
  // order a player reaches them. A level the player asks for goes first and alone: the
  // other downloads in flight are stopped and queued again. A file that fails on the
  // network (or comes back as something else, a Wi-Fi sign-in page, say) is fetched
  // again when the network returns and with a growing delay; a file the server says is
  // not there (HTTP 404) is reported once and left out, as the game goes on without it.
  const SLOTS = 4;
  const RETRY_FIRST_MS = 1000;
  const RETRY_LAST_MS = 30000;
  const LEVEL_FILE = /^L(\d+)_/;
  const SOUND_FILE = /\.(mp3|wav|ogg)$/i;
  // A backdrop's sides: the kept shape shows them from when they are in.
  const SIDES_FILE = /_sides\.png$/;
  const NOT_THE_GAME = 'the network answered with something other than the game\'s files';
  const WHAT_TO_DO = 'If the network asks you to sign in (a Wi-Fi login page), sign in; ' +
    'otherwise check the connection. Then reload the page.';
  let manifest = null;  // readSiteList's answer
  const files = [];  // { name, url, size, group, level, sound, index, state, got, tries, abort, retryTimer }
  const program = { url: '', size: 0, got: 0, in: false };
  let wantedLevel = 0;
  let active = 0;
  let fileSystemReady = false;
  const early = [];  // [name, bytes] in before the file system exists
  const groupWaiters = new Map();  // group name -> [resolve]

  class NotTheGameError extends Error {}
  // The fetches index.html starts after its first paint (the program and the list),
  // each taken once; null where the page has none (a page of its own around the game).
  const fetchedEarly = window.hiddenTenEarly;
  async function takeEarly(name) {
    if (!fetchedEarly) return null;
    await fetchedEarly.ready;
    const p = fetchedEarly[name] || null;
    fetchedEarly[name] = null;
    return p;
  }

  // What must be in before a level can be built: its pictures and the levels' shared
  // ones (sounds may follow: a sound asked for before it is in plays once it is; so do
  // its backdrop's sides).
  const neededBy = (f, level) =>
    f.group === 'levels' && !f.sound && !SIDES_FILE.test(f.name) && (f.level === 0 || f.level === level);
  const settled = (f) => f.state === 'in' || f.state === 'missing';

  // The order of need: smaller first.
  function rank(f) {
    if (wantedLevel && neededBy(f, wantedLevel)) return [0, 0, f.index];
    const tier = { title: 1, menu: 2, music: 3 }[f.group] || 4;
    // the levels' shared pictures, then level 1, 2, ... with the shared sounds after level 1
    const level = f.group !== 'levels' ? 0 : f.level || (f.sound ? 1.5 : 0);
    return [tier, level * 2 + (f.sound ? 1 : 0), f.index];
  }
  const before = (a, b) => {
    const x = rank(a), y = rank(b);
    for (let i = 0; i < x.length; ++i) if (x[i] !== y[i]) return x[i] < y[i];
    return false;
  };
  const wantedOutstanding = () => wantedLevel && files.some((f) => neededBy(f, wantedLevel) && !settled(f));
  const titlePicture = (f) => f.group === 'title' && !f.sound;

  function pump() {
    while (active < SLOTS) {
      let best = null;
      for (const f of files) if (f.state === 'queued' && (!best || before(f, best))) best = f;
      if (!best) return;
      // What the current wait needs is alone on the wire until it is in: the title's
      // pictures before the start (beside the program), then an asked-for level's files.
      if (!titlePicture(best) && !allFilesFirst && !(program.in && titlePictures())) return;
      if (wantedOutstanding() && !neededBy(best, wantedLevel)) return;
      fetchFile(best);
    }
  }

  async function readCounted(response, onBytes) {
    if (!response.body) {
      const data = new Uint8Array(await response.arrayBuffer());
      onBytes(data.length);
      return data;
    }
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      length += value.length;
      onBytes(length);
    }
    const data = new Uint8Array(length);
    let at = 0;
    for (const p of parts) { data.set(p, at); at += p.length; }
    return data;
  }

  const looksLikeHtml = (data) => /^\s*<(!doctype html|html|head|body)/i.test(String.fromCharCode.apply(null, data.subarray(0, 64)));

  async function fetchFile(f) {
    ++active;
    f.state = 'fetching';
    f.abort = new AbortController();
    try {
      // after a failure the browser's cache is skipped: it may hold what failed
      const response = await fetch(f.url,
        { signal: f.abort.signal, cache: f.tries ? 'reload' : 'default' });
      if (response.status === 404 || response.status === 410) {
        const e = new Error('HTTP ' + response.status);
        e.missing = true;
        throw e;
      }
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const data = await readCounted(response, (n) => { f.got = n; showProgress(); });
      // Not the size listed: a web page in its place (a sign-in page) is tried again
      // until the real file comes; anything else, twice, then taken as the server has
      // it (the game logs a picture it can't read and goes on).
      if (data.length !== f.size && (looksLikeHtml(data) || f.tries < 2)) {
        const e = new NotTheGameError(NOT_THE_GAME + ' (' + f.name + ': ' + data.length + ' bytes, not ' + f.size + ')');
        e.quiet = !looksLikeHtml(data);
        throw e;
      }
      f.got = f.size;
      f.state = 'in';
      install(f.name, data);
    } catch (e) {
      if (f.abort.signal.aborted) {
        f.state = 'queued';  // stopped for an asked-for level; it goes again later
        f.got = 0;
      } else if (e.missing) {
        f.state = 'missing';
        f.got = f.size;
        console.error('[assets] ' + f.name + ': ' + e.message);
        showMessage('A game file could not be loaded: ' + f.name + ' (' + e.message + ')', false);
      } else {
        failedOnNetwork(f, e);
      }
    }
    f.abort = null;
    --active;
    if (settled(f)) fileSettled(f);
    pump();
  }

  // A file that failed on the network: fetched again when the network returns (the
  // online event), and meanwhile after 1, 2, 4 ... up to 30 seconds.
  function failedOnNetwork(f, e) {
    f.state = 'failed';
    f.got = 0;
    const delay = Math.min(RETRY_LAST_MS, RETRY_FIRST_MS * 2 ** f.tries);
    ++f.tries;
    f.retryTimer = setTimeout(() => retry(f), delay);
    if (e.quiet) return;  // a damaged file, tried again before it is taken as it is
    console.warn('[assets] ' + f.name + ': ' + e.message + '; trying again in ' + delay / 1000 + ' s or when the network returns');
    if (e instanceof NotTheGameError) showMessage('The game\'s files could not be loaded: ' + NOT_THE_GAME + '. ' + WHAT_TO_DO, false, 'network');
    else showMessage('The connection dropped; the game goes on loading when it returns.', false, 'network');
  }

  function retry(f) {
    if (f.state !== 'failed') return;
    clearTimeout(f.retryTimer);
    f.state = 'queued';
    pump();
  }
  window.addEventListener('online', () => { for (const f of files) retry(f); });

  function install(name, data) {
    if (fileSystemReady) Module.FS.writeFile('/assets/' + name, data);
    else early.push([name, data]);
  }

  // Tells the game each group that is in, once, as soon as it runs (its start takes a
  // few tasks, and groups may come in between).
  const toldGroups = new Set();
  function tellGroups() {
    if (!started) return;
    for (const name of status.loadedGroups) {
      if (toldGroups.has(name)) continue;
      if (!Module._web_group_loaded(GROUP_BITS[name] || 0)) return;
      toldGroups.add(name);
    }
  }

  function fileSettled(f) {
    if (!files.some((g) => g.group === f.group && !settled(g))) {
      status.loadedGroups.push(f.group);
      tellGroups();
      for (const resolve of groupWaiters.get(f.group) || []) resolve();
      groupWaiters.delete(f.group);
    }
    if (!files.some((g) => g.state === 'failed')) hideMessage('network');
    showProgress();
  }

  // Resolves when every file of the group is in (or known missing).
  function groupIn(name) {
    if (files.length && files.every((f) => f.group !== name || settled(f))) return Promise.resolve();
    return new Promise((resolve) => {
      if (!groupWaiters.has(name)) groupWaiters.set(name, []);
      groupWaiters.get(name).push(resolve);
    });
  }
  // The title's pictures: the game's first frame needs them (its tap sound follows).
  const titlePictures = () => files.every((f) => f.group !== 'title' || f.sound || settled(f));

  // Whether every file level N needs is in (the game asks before building it). While
  // they are not, they go first.
  function levelReady(level) {
    if (!manifest) return false;
    return files.every((f) => !neededBy(f, level) || settled(f));
  }

  function wantLevel(level) {
    if (level === wantedLevel) return;
    wantedLevel = level;
    if (!levelReady(level)) {
      for (const f of files) if (f.state === 'fetching' && !neededBy(f, level)) f.abort.abort();
    }
    pump();
    showProgress();
  }

  // --- progress: the bytes of what the current wait needs ----------------------------
  // Before the start: the program and the title's pictures. Later, a held touch waits
  // for the level select's files (on the title) or the asked-for level's.
  let waitingShown = false;
  let lastTouch = null;
  // Drawn once an animation frame, however many chunks came in meanwhile (at once
  // where the page is hidden and gets no frames).
  let progressQueued = false;
  function showProgress() {
    if (document.hidden) return drawProgress();
    if (progressQueued) return;
    progressQueued = true;
    requestAnimationFrame(() => {
      progressQueued = false;
      drawProgress();
    });
  }
  function drawProgress() {
    const sum = (list) => list.reduce((a, [got, size]) => [a[0] + Math.min(got, size), a[1] + size], [0, 0]);
    if (!started && status.value === 'loading') {
      const need = files.filter((f) => (allFilesFirst ? true : f.group === 'title' && !f.sound));
      const [got, size] = sum([[program.got, program.size], ...need.map((f) => [f.got, f.size])]);
      setBar($('loading').querySelector('.fill'), got, size);
      $('loading').querySelector('.count').textContent = size ? megabytes(got) + ' of ' + megabytes(size) : '';
      return;
    }
    if (!waitingShown) return;
    const level = wantedLevel && !levelReady(wantedLevel) ? wantedLevel : 0;
    const need = files.filter((f) => (level ? neededBy(f, level) : f.group === 'menu'));
    const [got, size] = sum(need.map((f) => [f.got, f.size]));
    const ring = $('waiting');
    ring.style.setProperty('--done', size ? (got / size).toFixed(3) : '0');
    ring.querySelector('.count').textContent = size ? Math.floor((100 * got) / size) + '%' : '';
  }
  const megabytes = (n) => (n / 1e6).toFixed(1) + ' MB';
  function setBar(bar, loaded, total) {
    bar.style.width = (total > 0 ? Math.min(100, (100 * loaded) / total) : 0) + '%';
  }
  // A touch held for files shows a ring where the finger was (the button or level card
  // it asked for), filling with the bytes that wait needs.
  function showWaiting(on) {
    waitingShown = on;
    const ring = $('waiting');
    if (on) {
      const p = lastTouch || { x: innerWidth / 2, y: innerHeight / 2 };
      ring.style.left = p.x + 'px';
      ring.style.top = p.y + 'px';
      drawProgress();
    }
    ring.style.display = on ? 'flex' : 'none';
  }

  // Whether the browser decodes WebP (a 1x1 lossless picture).
  async function readsWebp() {
    try {
      const bytes = Uint8Array.from(atob('UklGRhoAAABXRUJQVlA4TA0AAAAvAAAAEAcQERGIiP4HAA=='), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/webp' }));
      return bitmap.width === 1;
    } catch (e) {
      return false;
    }
  }

  // The site's list (assets.json, written by tools/web/build_site.py): the groups, and for
  // each game file what to fetch for it (its WebP copy where it has one and the browser
  // reads WebP, else the file itself), and the program.
  function readSiteList(json, webp) {
    if (!Array.isArray(json.groups) || !json.files || !json.program) throw new Error('no groups');
    const pick = (entry) => (entry.png && !webp ? entry.png : entry);
    return {
      groups: json.groups.map((g) => ({ name: g.name, bit: g.bit || 0, files: g.files.slice() })),
      file: (name) => {
        const entry = json.files[name];
        if (!entry) return null;
        const { url, size, sha256 } = pick(entry);
        return { url, size, sha256: sha256 || null };
      },
      program: { url: json.program.url, size: json.program.size, sha256: json.program.sha256 || null },
    };
  }

  async function fetchManifest() {
    let json;
    try {
      const response = await ((await takeEarly('list')) || fetch('assets.json'));
      if (!response.ok) throw new Error('HTTP ' + response.status);
      json = await response.json();
      // A scripted run decodes its pictures in wasm (its screenshots need the pixels at
      // once), with a decoder that reads PNG only: it gets the PNGs.
      manifest = readSiteList(json, !scripted && (await readsWebp()));
    } catch (e) {
      throw new Error('the list of the game\'s files (assets.json) could not be loaded (' + e.message + '). ' + WHAT_TO_DO);
    }
    program.size = manifest.program.size;
    program.url = manifest.program.url;
    for (const group of manifest.groups) {
      GROUP_BITS[group.name] = group.bit;
      for (const name of group.files) {
        const m = LEVEL_FILE.exec(name);
        const { url, size } = manifest.file(name);
        files.push({ name, url, size, group: group.name, level: m ? Number(m[1]) : 0, sound: SOUND_FILE.test(name),
          index: files.length, state: 'queued', got: 0, tries: 0, abort: null, retryTimer: 0 });
      }
    }
    pump();
  }

  // The program, compiled while it streams in (a server sends it compressed: docs/web.md);
  // its bytes are counted for the progress, and what is not a wasm program (a sign-in
  // page) is refused at its first bytes with a message that says so.
  function programStream(response) {
    let first = true;
    return response.body.pipeThrough(new TransformStream({
      transform(chunk, out) {
        if (first) {
          first = false;
          if (chunk[0] !== 0 || chunk[1] !== 0x61 || chunk[2] !== 0x73 || chunk[3] !== 0x6d) {
            program.notTheGame = new NotTheGameError(NOT_THE_GAME + ' (hidden-ten.wasm is not a program)');
            throw program.notTheGame;
          }
        }
        program.got += chunk.length;
        showProgress();
        out.enqueue(chunk);
      },
      flush() {
        program.in = true;  // the other files may come now
        pump();
      },
    }));
  }
  async function fetchProgram(imports) {
    for (let attempt = 0; ; ++attempt) {
      try {
        const response = await ((attempt === 0 && (await takeEarly('program')))
          || fetch(program.url, { cache: attempt ? 'reload' : 'default' }));
        if (!response.ok) throw new Error('hidden-ten.wasm: HTTP ' + response.status);
        const wasm = new Response(programStream(response), { headers: { 'Content-Type': 'application/wasm' } });
        const result = WebAssembly.instantiateStreaming ? await WebAssembly.instantiateStreaming(wasm, imports)
          : await WebAssembly.instantiate(await wasm.arrayBuffer(), imports);
        if (!files.some((f) => f.state === 'failed')) hideMessage('network');
        return result;
      } catch (e) {
        program.got = 0;
        // a network drop is tried again when the network returns; anything else ends here
        if (program.notTheGame) throw program.notTheGame;
        if (!(e instanceof TypeError) || attempt >= 5) throw e;
        console.warn('[load] hidden-ten.wasm: ' + e.message + '; trying again');
        showMessage('The connection dropped; the game goes on loading when it returns.', false, 'network');
        await new Promise((resolve) => {
          const t = setTimeout(resolve, Math.min(RETRY_LAST_MS, RETRY_FIRST_MS * 2 ** attempt));
          window.addEventListener('online', () => { clearTimeout(t); resolve(); }, { once: true });
        });
      }
    }
  }

  const manifestIn = fetchManifest();
  manifestIn.catch((e) => fail(e.message));

  // ?script=URL, read with a cap enforced while it streams and a time limit on silence,
  // so that a huge or endless body, or a server that never answers, ends in one clear
  // message.
  const SCRIPT_CAP = 16 << 20;
  const SCRIPT_SILENCE_MS = 10000;
  async function fetchScript() {
    const url = params.get('script');
    if (!url) throw new Error('?script= names no script (give its address: ?script=URL)');
    const abort = new AbortController();
    let why = '';
    let timer = 0;
    const stop = (reason) => { why = why || reason; abort.abort(); };
    const arm = (reason) => {
      clearTimeout(timer);
      timer = setTimeout(() => stop(reason), SCRIPT_SILENCE_MS);
    };
    const failed = (detail) => new Error('the script ' + url + ' could not be fetched (' + (why || detail) + ')');
    try {
      arm('no answer within ' + SCRIPT_SILENCE_MS / 1000 + ' s');
      let response;
      try {
        response = await fetch(url, { signal: abort.signal });
      } catch (e) {
        throw failed(e.message);
      }
      if (!response.ok) throw failed('HTTP ' + response.status);
      if (Number(response.headers.get('Content-Length')) > SCRIPT_CAP) throw failed('larger than 16 MB');
      let data;
      try {
        arm('nothing more came for ' + SCRIPT_SILENCE_MS / 1000 + ' s');
        data = await readCounted(response, (n) => {
          if (n > SCRIPT_CAP) stop('larger than 16 MB');
          else arm('nothing more came for ' + SCRIPT_SILENCE_MS / 1000 + ' s');
        });
      } catch (e) {
        throw failed(e.message);
      }
      Module.FS.writeFile(SCRIPT_FILE, data);
    } finally {
      clearTimeout(timer);
      abort.abort();
    }
  }

  // --- the store ----------------------------------------------------------------------
  function loadStore() {
    try {
      const text = localStorage.getItem(STORE_KEY);
      status.storeText = text;
      if (text !== null) Module.FS.writeFile(STORE_FILE, text);
    } catch (e) {
      console.warn('[store] localStorage is not available (' + e.message + '); the store starts empty');
    }
  }

  // Writes the store back when the game changed it; a store the game only read (a
  // damaged one included) is never rewritten.
  function saveStore() {
    if (!started) return;
    try {
      const text = Module.FS.analyzePath(STORE_FILE).exists ? Module.FS.readFile(STORE_FILE, { encoding: 'utf8' }) : null;
      if (text !== null && text !== status.storeText) {
        localStorage.setItem(STORE_KEY, text);
        status.storeText = text;
      }
    } catch (e) {
      console.warn('[store] could not be saved (' + e.message + ')');
    }
  }

  // --- the page's habits ---------------------------------------------------------------
  function unlockAudio() {
    if (Module.webAudio) Module.webAudio.unlock();
  }

  function installPageHabits() {
    // The first touch, click or key allows sound; browsers count these as a gesture.
    for (const type of ['touchend', 'mousedown', 'pointerup', 'keydown', 'click'])
      window.addEventListener(type, unlockAudio, { capture: true, passive: true });
    // No long-press menu, no selection, no scrolling or zooming.
    document.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('selectstart', (e) => e.preventDefault());
    document.addEventListener('gesturestart', (e) => e.preventDefault());
    document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
    document.addEventListener('dblclick', (e) => e.preventDefault());
    // The phone's back gesture or button goes one step back in the history: a step of
    // our own is put back at once and the game gets the back key, so the page stays.
    history.pushState({ hiddenTen: true }, '');
    window.addEventListener('popstate', () => {
      history.pushState({ hiddenTen: true }, '');
      if (started) Module._web_back_key();
    });
    // The browser may drop the WebGL context (a phone short of memory); the pictures
    // are gone with it, so say so rather than show a black page.
    $('canvas').addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      fail('the browser reset the game\'s graphics; reload the page to go on');
    });
    document.addEventListener('visibilitychange', () => { if (document.hidden) saveStore(); });
    window.addEventListener('pagehide', saveStore);
  }

  // --- ?record ---------------------------------------------------------------------------
  function recordingText() {
    return started && recording ? Module.UTF8ToString(Module._web_recording()) : null;
  }

  // A small link in a corner saves the recording so far as a file (for a bug report).
  function offerRecording() {
    const link = $('recording');
    link.style.display = 'block';
    link.addEventListener('click', () => {
      const text = recordingText();
      if (!text) return;
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    });
  }

  // --- notifications from the game (main.cpp) -------------------------------------------
  window.hiddenTenPage = {
    levelReady: levelReady,
    notify: function (what, value) {
      if (what === 'wantLevel') wantLevel(value);
      else if (what === 'waiting') showWaiting(!!value);
      else if (what === 'started') {
        status.value = 'running';
        $('loading').style.display = 'none';
        tellGroups();
        if (recording) offerRecording();
        startedResolve();
      } else if (what === 'scriptProgress') {
        // A ?script= run goes a few frames each animation frame: how far it is, in 1/1000.
        status.scriptProgress = value / 1000;
        setBar($('loading').querySelector('.fill'), value, 1000);
        $('loading').querySelector('.count').textContent = 'script ' + Math.floor(value / 10) + '%';
      } else if (what === 'scriptDone') {
        status.value = 'done';
        status.scriptDone = true;
        $('loading').style.display = 'none';
        startedResolve();
        scriptResolve(readText(TRACE_FILE).split('\n').filter(Boolean));
      }
    },
    fail: fail,
    screenshotDone: function (pointer, length, error) {
      const waiters = screenshotWaiters;
      screenshotWaiters = [];
      if (!length) {
        waiters.forEach((w) => w.reject(new Error(error)));
        return;
      }
      const bytes = Module.HEAPU8.slice(pointer, pointer + length);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      const url = 'data:image/png;base64,' + btoa(binary);
      waiters.forEach((w) => w.resolve(url));
    },
  };

  function readText(path) {
    try {
      return Module.FS.analyzePath(path).exists ? Module.FS.readFile(path, { encoding: 'utf8' }) : '';
    } catch (e) {
      return '';
    }
  }

  // --- what tests call -------------------------------------------------------------------
  window.hiddenTen = {
    // 'loading', 'running', 'done' (a script ended) or 'error' (status.error says why).
    get status() { return status.value; },
    get error() { return status.error || ''; },
    // Resolves when the title's first frame is on its way (or a script has run).
    started: startedPromise,
    // Resolves with the trace's lines when a ?script= run has ended.
    scriptDone: scriptPromise,
    // How far a ?script= run has come, 0 to 1.
    get scriptProgress() { return status.scriptProgress || 0; },
    // The names of the asset groups in: 'title', 'menu', 'levels'.
    loadedGroups: function () { return status.loadedGroups.slice(); },
    // The state line of the running scene, as a script's `state` writes it to the
    // trace (JSON text; the trace itself gets nothing), or null before start.
    state: function () {
      if (!started) return null;
      const text = Module.UTF8ToString(Module._web_state());
      return text || null;
    },
    // The running scene's name ('' before start): what the state line's "scene" says,
    // for a fraction of its cost.
    scene: function () { return started ? Module.UTF8ToString(Module._web_scene()) : ''; },
    // The trace so far (with ?trace or ?script): an array of lines, each a JSON object.
    trace: function () { return readText(TRACE_FILE).split('\n').filter(Boolean); },
    // What the page's visibility callback does when the page is hidden (true) or shown.
    setHidden: function (hidden) { if (started) Module._web_set_hidden(hidden ? 1 : 0); },
    // What sounds now: { context: the AudioContext's state, music: [{ path, loop }] of
    // every music source playing, effects: voices playing, decoded: sound paths }.
    audio: function () { return Module.webAudio ? Module.webAudio.sounding() : null; },
    // Bytes of wasm memory the game has.
    wasmMemoryBytes: function () { return Module.HEAPU8.length; },
    // The next frame drawn, as a PNG data URL.
    screenshot: function () {
      return new Promise((resolve, reject) => {
        if (!started) { reject(new Error('the game has not started')); return; }
        screenshotWaiters.push({ resolve, reject });
        Module._web_request_screenshot();
      });
    },
    // With ?record: the run so far as a script that replays it (the desktop's --record
    // format), or null.
    recording: recordingText,
    // With ?record: a state line in the trace now and a `state` line in the recording at
    // the same moment, so that a replay writes the same line there.
    recordState: function () { if (started && recording) Module._web_record_state(); },
    // A file the game wrote (a script's screenshot), as bytes, or null.
    file: function (path) {
      try { return Module.FS.readFile(path); } catch (e) { return null; }
    },
  };

  // --- start-up ----------------------------------------------------------------------------
  const args = argumentsFromUrl();
  window.Module = {
    canvas: null,
    print: (text) => console.log(text),
    // The game's own log lines ("[tag] text") are for developers: console.debug.
    printErr: (text) => (/^\[[^\]]+\] /.test(text) ? console.debug(text) : console.warn(text)),
    onAbort: (what) => fail('the game stopped: ' + what),
    instantiateWasm: function (imports, done) {
      fetchProgram(imports)
        .then((result) => done(result.instance, result.module))
        .catch((e) => fail('the game could not be loaded (' + e.message + '). ' + WHAT_TO_DO));
      return {};
    },
    preRun: [function () {
      Module.FS.mkdirTree('/assets');
      Module.FS.mkdirTree('/store');
      Module.FS.mkdirTree('/run');
      fileSystemReady = true;
      for (const [name, data] of early.splice(0)) Module.FS.writeFile('/assets/' + name, data);
      loadStore();
      // The game starts once the title's pictures are in; a scripted run waits for
      // every file, so it runs exactly as on the desktop.
      Module.addRunDependency('hidden-ten-files');
      (async () => {
        try {
          await manifestIn;
          if (scripted) await fetchScript();
          if (allFilesFirst) await Promise.all(manifest.groups.map((g) => groupIn(g.name)));
          else await new Promise((resolve) => {
            const check = () => (titlePictures() ? resolve() : setTimeout(check, 20));
            check();
          });
          Module.removeRunDependency('hidden-ten-files');
        } catch (e) {
          fail(e.message);
        }
      })();
    }],
    onRuntimeInitialized: function () {
      if (status.value === 'error') return;
      started = true;
      try {
        const code = Module.callMain(args);
        if (code) {
          started = false;
          if (status.value !== 'error') fail('the game could not start (status ' + code + ')');
          return;
        }
      } catch (e) {
        started = false;
        if (e && e.name === 'ExitStatus') return;
        fail('the game stopped: ' + e);
        return;
      }
      // Groups that came in before main() ran.
      tellGroups();
    },
  };
  // hidden-ten.js that does not run (a sign-in page in its place) ends the start here.
  window.addEventListener('error', (e) => {
    if (started && status.value !== 'loading') return;
    const script = e.filename && /hidden-ten(\.\w+)?\.js$/.test(e.filename);
    fail(script ? 'the game could not be loaded (' + NOT_THE_GAME + ': ' + e.message + '). ' + WHAT_TO_DO : e.message);
  });
  window.addEventListener('touchstart', (e) => {
    const t = e.touches[0];
    if (t) lastTouch = { x: t.clientX, y: t.clientY };
  }, { capture: true, passive: true });
  window.addEventListener('mousedown', (e) => { lastTouch = { x: e.clientX, y: e.clientY }; }, { capture: true, passive: true });
  installPageHabits();
  // The canvas gets its pixel size now, while it has no context: the game makes its
  // WebGL context at that size then, instead of making it at the default size and
  // reallocating its drawing buffer (the game sizes it as it does here: its CSS size
  // times the device's pixel ratio, rounded).
  if (!scripted) {
    const canvas = $('canvas');
    const box = canvas.getBoundingClientRect();
    canvas.width = Math.max(1, Math.floor(box.width * devicePixelRatio + 0.5));
    canvas.height = Math.max(1, Math.floor(box.height * devicePixelRatio + 0.5));
  }
})();
