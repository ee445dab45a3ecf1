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

  // The loader (index.html) fetches every file, checked and tried again, and keeps the
  // note at the bottom that says what the network is doing.
  const load = window.hiddenTenLoad;

  function fail(text) {
    if (status.value === 'error') return;
    console.error('hidden-ten: ' + text);
    status.value = 'error';
    status.error = text;
    $('loading').style.display = 'none';
    load.fatal(text);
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

  // --- the site list -----------------------------------------------------------------
  // The one reader of the list of the game's files (assets.json): its groups of asset
  // names in loading order, what to fetch for each name (its WebP copy where there is
  // one, unless `png`, the PNGs' list's files, is given: then its PNG), its file of the
  // 2x set (`dense2x`: from the 2x set's list, once it is in: `useDense`; null where
  // there is none), and the program.
  function readSiteList(json, { png = null } = {}) {
    if (!json || !Array.isArray(json.groups) || !json.files || !json.program) throw new Error('no groups');
    const pick = (entry, name) => (png && png[name]) || entry;
    const of = ({ url, size, sha256 }) => ({ url, size, sha256: sha256 || null });
    let dense = {};
    return {
      groups: json.groups.map((g) => ({ name: g.name, bit: g.bit || 0, files: g.files.slice() })),
      file(name) {
        const entry = json.files[name];
        return entry ? of(pick(entry, name)) : null;
      },
      dense2x(name) {
        return dense[name] ? of(dense[name]) : null;
      },
      useDense(files) { dense = files; },
      program: { url: json.program.url, size: json.program.size, sha256: json.program.sha256 || null },
    };
  }

  // --- asset loading ----------------------------------------------------------------
  // Every file is fetched in the order the player needs it: the title's pictures (the
  // game starts on them), the level select's, the pictures of the levels' shared files
  // and level 1's (the level a new player taps), the title music, then the rest of the
  // levels' in the order a player reaches them. A level the player asks for goes first and alone: the
  // other downloads in flight are stopped and queued again. Each try is the loader's
  // (bounded, checked); a file that fails is fetched again when the network returns and
  // with a growing delay; a file the server says is not there (HTTP 404) is reported
  // once and left out, as the game goes on without it.
  const SLOTS = 4;
  const LEVEL_FILE = /^L(\d+)_/;
  const SOUND_FILE = /\.(mp3|wav|ogg)$/i;
  const PICTURE_FILE = /\.png$/i;
  // A backdrop's sides: the kept shape shows them from when they are in.
  const SIDES_FILE = /_sides\.png$/;
  let manifest = null;
  let manifestVersion = '';
  const files = [];  // { name, entry, size, dense, group, level, sound, index, state, got, tries, abort }
  const program = { size: 0, got: 0, in: false };
  let wantedLevel = 0;
  let active = 0;
  let fileSystemReady = false;
  const early = [];  // [name, bytes] in before the file system exists
  const groupWaiters = new Map();  // group name -> [resolve]


  // What must be in before a level can be built: its pictures and the levels' shared
  // ones (sounds may follow: a sound asked for before it is in plays once it is; so do
  // its backdrop's sides).
  const neededBy = (f, level) =>
    f.group === 'levels' && !f.sound && !SIDES_FILE.test(f.name) && (f.level === 0 || f.level === level);
  const settled = (f) => f.state === 'in' || f.state === 'missing';

  // The order of need: smaller first.
  function rank(f) {
    if (wantedLevel && neededBy(f, wantedLevel)) return [0, 0, f.index];
    const tier = { title: 1, menu: 2 }[f.group] || 3;
    // the levels' shared pictures, level 1's (what a new player waits for next, on the
    // level select), the music, then level 1's sounds, level 2, 3, ... with the shared
    // sounds after level 1
    const level = f.group === 'music' ? 1.25 : f.group !== 'levels' ? 0 : f.level || (f.sound ? 1.5 : 0);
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
      // After the title's pictures a dense screen fetches the 2x set's list, beside the
      // title's other files (none has a 2x copy there) and one more (the first in need,
      // the level select's backdrop): the others wait to learn their set.
      if (best.group !== 'title' && (denseList.state === 'wanted' || denseList.state === 'fetching')) {
        if (denseList.state === 'wanted') fetchDenseList();
        if (files.some((f) => f.state === 'fetching' && f.group !== 'title')) return;
      }
      fetchFile(best);
    }
  }

  async function fetchFile(f) {
    ++active;
    f.state = 'fetching';
    f.abort = new AbortController();
    try {
      const data = await load.fetchOnce(f.entry, {
        tries: f.tries, signal: f.abort.signal, onBytes: (n) => { f.got = n; showProgress(); },
      });
      f.got = f.size;
      f.state = 'in';
      load.problem(f.entry.url, '');
      // the title's 1x pictures are decoded as they come, while the program starts
      if (!f.dense && titlePicture(f) && !scripted && PICTURE_FILE.test(f.name) && window.hiddenTenPictures) window.hiddenTenPictures.predecode(f.name, data.slice());
      install(f.dense ? '2x/' + f.name : f.name, data);
    } catch (e) {
      if (f.abort.signal.aborted) {
        f.state = 'queued';  // stopped for an asked-for level; it goes again later
        f.got = 0;
      } else if (e.kind === 'missing' && f.dense) {
        // the 2x file is not there: the 1x one does
        oneXInstead(f, e);
      } else if (e.kind === 'missing') {
        f.state = 'missing';
        f.got = f.size;
        console.error('[assets] ' + f.name + ': ' + e.message.replace(/^.*: /, ''));
        load.problem(f.entry.url, 'missing', 'A game file could not be loaded: ' + f.name + ' (' + e.message.replace(/^.*: /, '') + ').');
      } else {
        failed(f, e);
      }
    }
    f.abort = null;
    --active;
    if (settled(f)) fileSettled(f);
    pump();
  }

  // A file that failed on the network, or came as something else: fetched again after
  // the loader's growing wait (at once when the network returns).
  async function failed(f, e) {
    f.state = 'failed';
    f.got = 0;
    // Offline, a scene not played before may have its 1x pictures in the worker's cache
    // only (the worker stored the set an earlier page chose).
    if (f.dense && (await stored(manifest.file(f.name)))) {
      oneXInstead(f, e);
      if (settled(f)) fileSettled(f);
      pump();
      return;
    }
    console.warn('[assets] ' + f.name + ': ' + e.message + '; trying again');
    load.problem(f.entry.url, e.kind || 'dropped');
    await load.pause(f.tries++);
    f.state = 'queued';
    pump();
  }

  // A 2x picture that can't be had: its 1x file is fetched in its place (the title's is
  // in already).
  function oneXInstead(f, e) {
    console.warn('[assets] 2x/' + f.name + ': ' + e.message.replace(/^.*: /, '') + '; the 1x picture instead');
    if (f.level === TITLE_AGAIN) {
      f.state = 'missing';
      f.got = f.size;
      return;
    }
    f.entry = manifest.file(f.name);
    f.size = f.entry.size;
    f.dense = false;
    f.state = 'queued';
    f.got = 0;
  }

  // Whether a file of the list is in the offline cache (any of the page's caches: each
  // address is a content hash).
  async function stored(entry) {
    try {
      return !!(self.caches && (await caches.match(new URL(entry.url, location.href).href)));
    } catch (e) {
      return false;
    }
  }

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

  // Whether the screen shows more than 1.25 device pixels a design unit, as the game
  // measures it (its design is 768 units high in either shape): its pictures then come
  // from the 2x set, which the game finds under 2x/NAME. Decided once, at the start; a
  // scripted run keeps to the 1x set, as the desktop's frame of its size would have.
  const DESIGN_HEIGHT = 768;
  const DENSE_ABOVE = 1.25;
  function denseScreen() {
    if (scripted) return false;
    const height = $('canvas').getBoundingClientRect().height;
    return (devicePixelRatio * height) / DESIGN_HEIGHT > DENSE_ABOVE;
  }

  // The 2x set's list (assets.json's "dense", WebP pictures), on a dense screen whose
  // browser reads WebP: fetched once the title's pictures are in (the title's first
  // frame waits for nothing more), two tries, else the 1x set. Each file still queued
  // then is fetched from the 2x set in place of its 1x file. The title's 2x pictures
  // (the list's "title") come after every other file, with the levels' group: the title
  // shows them when the player is next back on it (its pictures are loaded again each
  // time it opens). The set is noted for the offline worker (recordSet).
  // state: 'none' (the 1x set), 'wanted', 'fetching', 'settled'.
  const denseList = { state: 'none', entry: null };
  const TITLE_AGAIN = 99;  // the title's 2x pictures: a "level" none needs, fetched last
  async function fetchDenseList() {
    denseList.state = 'fetching';
    ++active;
    let list = null;
    for (let tries = 0; tries < 2 && !list; ++tries) {
      try {
        list = JSON.parse(new TextDecoder().decode(await load.fetchOnce(denseList.entry, { tries })));
        if (!list || typeof list.files !== 'object' || typeof list.title !== 'object') throw new Error('not the 2x set\'s list');
      } catch (e) {
        list = null;
        console.warn('[assets] the 2x set\'s list: ' + e.message + (tries ? '; the 1x set instead' : '; trying again'));
        if (!tries) await load.pause(0);
      }
    }
    --active;
    denseList.state = 'settled';
    if (list) {
      manifest.useDense(list.files);
      for (const f of files) {
        const x2 = f.state === 'queued' && manifest.dense2x(f.name);
        if (!x2) continue;
        f.entry = x2;
        f.size = x2.size;
        f.dense = true;
      }
      for (const [name, x2] of Object.entries(list.title)) {
        if (!files.some((f) => f.group === 'title' && f.name === name)) continue;
        const entry = { url: x2.url, size: x2.size, sha256: x2.sha256 || null };
        files.push({ name, entry, size: entry.size, dense: true, group: 'levels', level: TITLE_AGAIN, sound: false,
          index: files.length, state: 'queued', got: 0, tries: 0, abort: null });
      }
    }
    recordSet(!!list);
    showProgress();
    pump();
  }

  // The set this page uses, for the offline worker (service-worker.js): a note in the
  // build's cache, read when a worker of the build installs, so that it stores the 2x
  // files in place of their 1x copies. A 1x page takes back a note an earlier page left.
  const SET_NOTE = 'pictures-set';
  async function recordSet(dense) {
    try {
      if (!self.caches) return;
      const name = 'hidden-ten:' + new URL('./', location.href).href + ':' + manifestVersion;
      if (dense) await (await caches.open(name)).put(SET_NOTE, new Response('2x'));
      else if (await caches.has(name)) await (await caches.open(name)).delete(SET_NOTE);
    } catch (e) {
      // no offline storage: nothing to note
    }
  }

  // The PNGs' list, tried until it comes whole (checked as listed: the build's own).
  async function fetchPngList(entry) {
    const list = JSON.parse(new TextDecoder().decode(await load.fetchChecked(entry)));
    if (!list || typeof list.files !== 'object') throw new Error(entry.url + ': not the PNGs\' list');
    return list.files;
  }

  // The list, tried until it comes whole and reads as the list.
  async function fetchManifest() {
    const entry = load.start.list;
    const json = await load.keepTrying(entry.url, async (tries) => {
      const data = await load.fetchOnce(entry, { tries, early: tries ? null : () => load.takeEarly('list') });
      try {
        const json = JSON.parse(new TextDecoder().decode(data));
        readSiteList(json);
        return json;
      } catch (e) {
        throw new load.LoadError(entry.url + ': not the list (' + e.message + ')', load.looksLikeHtml(data) ? 'foreign' : 'damaged');
      }
    });
    // WebP copies of the pictures where the site has them and the browser reads WebP;
    // each goes into the file system under the game's own (PNG) name. A scripted run
    // decodes its pictures in wasm (its screenshots need the pixels at once), with a
    // decoder that reads PNG only: it gets the PNGs, from their list of their own
    // (assets.json's "png"), fetched only then.
    const webp = !scripted && (await readsWebp());
    const list = readSiteList(json, { png: !webp && json.png ? await fetchPngList(json.png) : null });
    manifest = list;
    manifestVersion = json.version;
    if (json.dense && webp && denseScreen()) Object.assign(denseList, { state: 'wanted', entry: json.dense });
    else recordSet(false);
    program.size = list.program.size || 0;
    for (const group of list.groups) {
      GROUP_BITS[group.name] = group.bit;
      for (const name of group.files) {
        const m = LEVEL_FILE.exec(name);
        const entry = list.file(name);
        files.push({ name, entry, size: entry.size, dense: false, group: group.name, level: m ? Number(m[1]) : 0, sound: SOUND_FILE.test(name),
          index: files.length, state: 'queued', got: 0, tries: 0, abort: null });
      }
    }
    pump();
  }

  // The program, compiled while it streams in (a server sends it compressed: docs/web.md),
  // through a stream that counts its bytes for the progress, ends the try on silence,
  // and checks it: its first bytes are wasm's (else a sign-in page, say, answered), it
  // is no longer than listed and, at its end, exactly as long; where the list has its
  // SHA-256, the compiled program is used only once its bytes have that hash.
  function fetchProgramOnce(imports, tries) {
    const entry = manifest.program;
    const whole = entry.size;
    const keep = entry.sha256 && load.canHash ? [] : null;
    return new Promise((resolve, reject) => {
      const abort = new AbortController();
      let why = null;
      let stream = null;
      let timer = 0;
      const stop = (error) => {
        why = why || error;
        clearTimeout(timer);
        abort.abort();
        if (stream) stream.error(why);
        program.got = 0;
        reject(why);  // a silence before the answer's headers too
      };
      const arm = () => {
        clearTimeout(timer);
        timer = setTimeout(() => stop(new load.LoadError(entry.url + ': nothing came for ' + load.IDLE_MS / 1000 + ' s', 'dropped')), load.IDLE_MS);
      };
      arm();
      (async () => {
        const early = tries ? null : await load.takeEarly('wasm');
        const response = await ((early && new URL(load.start.wasm.url, location.href).href === new URL(entry.url, location.href).href && early)
          || fetch(entry.url, { signal: abort.signal, cache: tries ? 'reload' : 'default' }));
        if (!response.ok) throw new load.LoadError(entry.url + ': HTTP ' + response.status, 'server');
        let got = 0;
        const checked = response.body.pipeThrough(new TransformStream({
          start(controller) { stream = controller; },
          transform(chunk, out) {
            arm();
            if (got === 0 && (chunk[0] !== 0 || chunk[1] !== 0x61 || chunk[2] !== 0x73 || chunk[3] !== 0x6d)) {
              throw (why = new load.LoadError(entry.url + ': not a program', load.looksLikeHtml(chunk) ? 'foreign' : 'damaged'));
            }
            got += chunk.length;
            if (whole && got > whole) throw (why = new load.LoadError(entry.url + ': more than its ' + whole + ' bytes', 'damaged'));
            program.got = got;
            showProgress();
            if (keep) keep.push(chunk);
            out.enqueue(chunk);
          },
          flush() {
            clearTimeout(timer);
            if (whole && got !== whole) throw (why = new load.LoadError(entry.url + ': ' + got + ' bytes, not ' + whole, 'damaged'));
            program.in = true;  // the other files may come now
            pump();
          },
        }), { signal: abort.signal });
        const wasm = new Response(checked, { headers: { 'Content-Type': 'application/wasm' } });
        if (!keep) {
          return WebAssembly.instantiateStreaming ? WebAssembly.instantiateStreaming(wasm, imports)
            : WebAssembly.instantiate(await wasm.arrayBuffer(), imports);
        }
        const module = await WebAssembly.compileStreaming(wasm);
        const data = new Uint8Array(got);
        let at = 0;
        for (const c of keep) { data.set(c, at); at += c.length; }
        if (load.hex(await crypto.subtle.digest('SHA-256', data)) !== entry.sha256) {
          throw (why = new load.LoadError(entry.url + ': not the listed SHA-256', 'damaged'));
        }
        return { module, instance: await WebAssembly.instantiate(module, imports) };
      })().then((result) => {
        clearTimeout(timer);
        resolve(result);
      }, (e) => {
        clearTimeout(timer);
        program.got = 0;
        program.in = false;
        // whole and of the right size, yet not a program: damaged; one that does not fit
        // this page (its imports) or stops as it starts is no network's doing
        const kind = e instanceof WebAssembly.CompileError ? 'damaged' : 'dropped';
        if (e instanceof WebAssembly.LinkError || e instanceof WebAssembly.RuntimeError) reject(e);
        else reject(why || (e instanceof load.LoadError ? e : new load.LoadError(entry.url + ': ' + e.message, kind)));
      });
    });
  }
  const fetchProgram = async (imports) => {
    await manifestIn;
    return load.keepTrying(manifest.program.url, (tries) => fetchProgramOnce(imports, tries),
      (e) => e instanceof WebAssembly.LinkError || e instanceof WebAssembly.RuntimeError);
  };

  const manifestIn = fetchManifest();

  // ?script=URL, read with a cap enforced while it streams and a time limit on silence,
  // so that a huge or endless body, or a server that never answers, ends in one clear
  // message.
  async function readCounted(response, onBytes) {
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

  // The loading cover stays until the title's first frame is drawn with its pictures:
  // in the first animation frame that begins with none on its way from the decoding
  // workers (they fill the textures between frames), the game draws them, and the cover
  // goes with that frame. Only then is the game 'running'.
  function coverUntilDrawn() {
    const pictures = window.hiddenTenPictures;
    const check = () => requestAnimationFrame(() => {
      if (pictures && pictures.pending) return check();
      if (status.value === 'loading') {
        status.value = 'running';
        $('loading').style.display = 'none';
      }
      load.afterFirstFrame();
      startedResolve();
    });
    check();
  }

  // --- notifications from the game (main.cpp) -------------------------------------------
  window.hiddenTenPage = {
    levelReady: levelReady,
    notify: function (what, value) {
      if (what === 'wantLevel') wantLevel(value);
      else if (what === 'waiting') showWaiting(!!value);
      else if (what === 'started') {
        tellGroups();
        if (recording) offerRecording();
        coverUntilDrawn();
      } else if (what === 'scriptProgress') {
        // A ?script= run goes a few frames each animation frame: how far it is, in 1/1000.
        status.scriptProgress = value / 1000;
        setBar($('loading').querySelector('.fill'), value, 1000);
        $('loading').querySelector('.count').textContent = 'script ' + Math.floor(value / 10) + '%';
      } else if (what === 'scriptDone') {
        status.value = 'done';
        status.scriptDone = true;
        $('loading').style.display = 'none';
        load.afterFirstFrame();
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
    // Resolves when the title's first frame is drawn (or a script has run).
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
  window.Module = {
    canvas: null,
    print: (text) => console.log(text),
    // The game's own log lines ("[tag] text") are for developers: console.debug.
    printErr: (text) => (/^\[[^\]]+\] /.test(text) ? console.debug(text) : console.warn(text)),
    onAbort: (what) => fail('the game stopped: ' + what),
    instantiateWasm: function (imports, done) {
      fetchProgram(imports)
        .then((result) => done(result.instance, result.module))
        .catch((e) => fail('the game could not be loaded (' + e.message + ')'));
      return {};
    },
    preRun: [function () {
      Module.FS.mkdirTree('/assets/2x');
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
          await load.scriptsRun;  // the pictures' decoder and the host object among them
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
        const code = Module.callMain(argumentsFromUrl());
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
    // Its WebGL context is made now, in a task of its own while the program downloads,
    // rather than on the first frame's path (some 50 ms on a phone): the game asks for
    // a context with these same attributes (WebBackend::start) and gets this one.
    setTimeout(() => canvas.getContext('webgl', {
      alpha: false, depth: false, stencil: false, antialias: false, premultipliedAlpha: false, preserveDrawingBuffer: false,
    }), 0);
  }
})();
