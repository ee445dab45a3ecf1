// The page around the game: reads the URL parameters, loads the asset files into the
// in-memory file system in their groups (assets.json), shows the progress, starts
// main() once the title's files are in, keeps the store in localStorage, unlocks
// audio on the first touch, turns the history's back into the back key, and gives
// tests the window.hiddenTen functions (README: "The browser build").
(function () {
  'use strict';
  const STORE_KEY = 'hidden-ten.store';
  const STORE_FILE = '/store/store.txt';
  const TRACE_FILE = '/run/trace.jsonl';
  const SCRIPT_FILE = '/run/script.txt';
  // Named to main() as --record's file; the game keeps the recording in memory.
  const RECORD_FILE = '/run/recording.txt';
  const GROUP_BITS = { title: 1, menu: 2, levels: 4, music: 8 };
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

  function showMessage(text, fatal) {
    const box = $('message');
    box.textContent = text;
    box.className = fatal ? 'fatal' : '';
    box.style.display = fatal ? 'flex' : 'block';
  }

  function fail(text) {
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
  let manifest = null;
  let bytesWanted = 0;
  let bytesLoaded = 0;

  function progress(bar, loaded, total) {
    bar.style.width = (total > 0 ? Math.min(100, (100 * loaded) / total) : 0) + '%';
  }

  // Fetches one file; a missing or unreadable file is reported once and left out
  // (the game then logs the file it could not load and goes on). Null for those.
  async function fetchAsset(name, size) {
    let data = null;
    try {
      const response = await fetch('assets/' + encodeURIComponent(name));
      if (!response.ok) throw new Error('HTTP ' + response.status);
      data = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      console.error('[assets] ' + name + ': ' + e.message);
      showMessage('A game file could not be loaded: ' + name + ' (' + e.message + ')', false);
    }
    bytesLoaded += size;
    progress($('loading').querySelector('.fill'), bytesLoaded, bytesWanted);
    progress($('waiting').querySelector('.fill'), bytesLoaded, bytesWanted);
    return data;
  }

  // Files of the last group (the levels') come in any order: a level the player asked
  // for goes first, and each file is usable as soon as it is in.
  const arrived = new Set();
  let wantedLevel = 0;
  const levelFile = /^L(\d+)_/;
  function neededByLevel(name, level) {
    const m = levelFile.exec(name);
    return !m || Number(m[1]) === level;
  }

  // A group's files, a few at a time in the order listed (the wanted level's first):
  // [[name, bytes or null]]. With `install`, each file goes into /assets as it comes.
  async function downloadGroup(group, install) {
    const queue = group.files.slice();
    const got = [];
    const workers = [];
    const next = () => {
      const i = wantedLevel ? queue.findIndex(([name]) => neededByLevel(name, wantedLevel)) : -1;
      return queue.splice(Math.max(i, 0), 1)[0];
    };
    for (let i = 0; i < 6; ++i) {
      workers.push((async () => {
        while (queue.length) {
          const [name, size] = next();
          const data = await fetchAsset(name, size);
          if (install && data) Module.FS.writeFile('/assets/' + name, data);
          arrived.add(name);
          got.push([name, data]);
        }
      })());
    }
    await Promise.all(workers);
    return got;
  }

  // Puts a downloaded group into /assets and tells the game.
  function installGroup(group, files) {
    for (const [name, data] of files) if (data) Module.FS.writeFile('/assets/' + name, data);
    status.loadedGroups.push(group.name);
    if (started) Module._web_group_loaded(GROUP_BITS[group.name] || 0);
  }

  async function fetchGroup(group) {
    const files = await downloadGroup(group, true);
    status.loadedGroups.push(group.name);
    if (started) Module._web_group_loaded(GROUP_BITS[group.name] || 0);
    return files;
  }

  // Whether every file level N needs is in (the game asks before building it); a
  // file that failed counts as in, as the game goes on without it.
  function levelReady(level) {
    if (!manifest) return false;
    const last = manifest.groups[manifest.groups.length - 1];
    // A backdrop's sides (NAME_sides.png) show in the kept shape only, from when they are
    // in, so no level waits for them.
    const sides = /_sides\.\w+$/;
    return last.files.every(([name]) => !neededByLevel(name, level) || arrived.has(name) || sides.test(name));
  }

  async function fetchManifest() {
    const response = await fetch('assets.json');
    if (!response.ok) throw new Error('assets.json: HTTP ' + response.status);
    manifest = await response.json();
    for (const group of manifest.groups) for (const [, size] of group.files) bytesWanted += size;
  }

  // The program: hidden-ten.wasm.gz, unpacked here, is 0.4 MB of the 0.9 MB a server
  // that does not compress would send. Where the browser can't unpack it (or the
  // server already did), the plain file.
  async function fetchProgram() {
    if (typeof DecompressionStream === 'function') {
      try {
        const response = await fetch('hidden-ten.wasm.gz');
        if (!response.ok) throw new Error('HTTP ' + response.status);
        const unpacked = response.body.pipeThrough(new DecompressionStream('gzip'));
        return await new Response(unpacked).arrayBuffer();
      } catch (e) {
        console.warn('[load] hidden-ten.wasm.gz: ' + e.message + '; loading hidden-ten.wasm');
      }
    }
    const response = await fetch('hidden-ten.wasm');
    if (!response.ok) throw new Error('hidden-ten.wasm: HTTP ' + response.status);
    return response.arrayBuffer();
  }
  const program = fetchProgram();
  program.catch(() => {});

  // The list and the title's files download at once, beside the program itself.
  const firstGroup = fetchManifest().then(() => downloadGroup(manifest.groups[0], false));
  firstGroup.catch(() => {});

  async function fetchScript() {
    const url = params.get('script');
    let response;
    try {
      response = await fetch(url);
    } catch (e) {
      throw new Error('the script ' + url + ' could not be fetched (' + e.message + ')');
    }
    if (!response.ok) throw new Error('the script ' + url + ' could not be fetched (HTTP ' + response.status + ')');
    Module.FS.writeFile(SCRIPT_FILE, new Uint8Array(await response.arrayBuffer()));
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
      if (what === 'wantLevel') wantedLevel = value;
      else if (what === 'waiting') $('waiting').style.display = value ? 'block' : 'none';
      else if (what === 'started') {
        status.value = 'running';
        $('loading').style.display = 'none';
        if (recording) offerRecording();
        startedResolve();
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
    // The names of the asset groups in: 'title', 'menu', 'levels'.
    loadedGroups: function () { return status.loadedGroups.slice(); },
    // The state line of the running scene, as a script's `state` writes it to the
    // trace (JSON text; the trace itself gets nothing), or null before start.
    state: function () {
      if (!started) return null;
      const text = Module.UTF8ToString(Module._web_state());
      return text || null;
    },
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
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail('the game stopped: ' + what),
    instantiateWasm: function (imports, done) {
      program
        .then((bytes) => WebAssembly.instantiate(bytes, imports))
        .then((result) => done(result.instance, result.module))
        .catch((e) => fail('the game could not be loaded (' + e.message + ')'));
      return {};
    },
    preRun: [function () {
      Module.FS.mkdirTree('/assets');
      Module.FS.mkdirTree('/store');
      Module.FS.mkdirTree('/run');
      loadStore();
      // The game starts once the title's files are in; a scripted run waits for
      // every file, so it runs exactly as on the desktop.
      Module.addRunDependency('hidden-ten-files');
      (async () => {
        try {
          const first = await firstGroup;
          if (scripted) await fetchScript();
          const groups = manifest.groups;
          installGroup(groups[0], first);
          if (allFilesFirst) for (const group of groups.slice(1)) await fetchGroup(group);
          Module.removeRunDependency('hidden-ten-files');
          if (!allFilesFirst) {
            for (const group of groups.slice(1)) await fetchGroup(group);
          }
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
      for (const name of status.loadedGroups) Module._web_group_loaded(GROUP_BITS[name] || 0);
    },
  };
  window.addEventListener('error', (e) => { if (!started || status.value === 'loading') fail(e.message); });
  installPageHabits();
})();
