// Offline play: a cache-first service worker. The site build (tools/web/build_site.py) fills in
// VERSION (a hash of the site's files), FILES (each file of the site with its size and
// SHA-256), FALLBACKS, DENSE and ENTRIES.
//
// Each build of each scope has a cache of its own, named after both, so two builds under
// two paths of one origin keep each other's offline play. Every file but the entry files
// has a content-hashed name: a new build's worker copies each such file the scope's older
// cache holds and fetches only what is new. It then waits: the page tells it to take
// over on the title (the player taps "A new version is ready", or the next start), so a
// session never mixes the files of two builds.
//
// Only the build's own files are stored: an answer whose size or hash differs (a Wi-Fi
// sign-in page answering for every address, a truncated download) is never cached. An
// install that could not store every file fails and keeps what it stored, so the next
// try fetches only the rest; the page is told why ('offline-unavailable': the storage is
// full, or files keep failing), once per install.
const VERSION = '@VERSION@';
const FILES = { '@FILES@': [0, ''] };
// Files stored only when a page asks for them: the PNGs with a WebP copy and their list
// (a browser that can't read WebP) and the 2x set's list.
const FALLBACKS = new Set(['@FALLBACKS@']);
// The 2x set's list (null without one). Its files (assets/2x/) are not in FILES: the
// worker reads this list where a page of the scope chose the 2x set (the page's note
// 'pictures-set' in the build's cache) or asks for one of them, so a 1x device's worker
// and offline cache stay as they were.
const DENSE = '@DENSE@';
const SET_NOTE = 'pictures-set';
// Files that keep their names from build to build: never copied from an older cache.
const ENTRIES = new Set(['@ENTRIES@']);
const SCOPE = self.registration.scope;
const PREFIX = 'hidden-ten:' + SCOPE + ':';
const CACHE = PREFIX + VERSION;

// The address relative to the scope ('./' for the scope itself), or null outside it.
const keyOf = (url) => {
  const u = new URL(url, SCOPE);
  return u.href.startsWith(SCOPE) ? u.pathname.slice(new URL(SCOPE).pathname.length) || './' : null;
};

const isDense = (key) => !!DENSE && key.startsWith('assets/2x/');
let denseFiles = null;  // a promise of {key: [size, sha256, picture name or null for the title's]}

async function readDense() {
  const cache = await caches.open(CACHE);
  if (!(await store(cache, [], DENSE))) throw new Error('the 2x set\'s list could not be had');
  const list = await (await cache.match(DENSE)).json();
  const files = {};
  for (const [name, file] of Object.entries(list.files)) files[file.url] = [file.size, file.sha256, name];
  for (const file of Object.values(list.title || {})) files[file.url] = [file.size, file.sha256, null];
  return files;
}

// The size and SHA-256 of the build's file at `key` (and, for a 2x file, its picture's
// name), or undefined.
async function wanted(key) {
  if (key in FILES) return FILES[key];
  if (!isDense(key)) return undefined;
  try {
    return (await denseFilesOf())[key];
  } catch (e) {
    return undefined;
  }
}

function denseFilesOf() {
  if (!denseFiles) denseFiles = readDense().catch((e) => { denseFiles = null; throw e; });
  return denseFiles;
}

async function isTheBuilds(key, response) {
  const want = await wanted(key);
  if (!want || !response || !response.ok) return false;
  const bytes = await response.clone().arrayBuffer();
  if (bytes.byteLength !== want[0]) return false;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') === want[1];
}

const isQuota = (e) => e && (e.name === 'QuotaExceededError' || e.code === 22);

// The files to store: the build's, but the fallbacks; where the page chose the 2x set
// (its note, in this build's cache or an older one's), each picture's 2x file in place
// of its 1x one, as the page fetches them, and the title's 2x pictures beside its 1x
// ones (the title opens with the 1x ones).
async function installKeys(cache, older) {
  const keys = Object.keys(FILES).filter((k) => !FALLBACKS.has(k));
  if (!DENSE) return keys;
  let note = null;
  for (const c of [cache, ...older]) note = note || (await c.match(SET_NOTE));
  if (!note || (await note.text()) !== '2x') return keys;
  try {
    const dense = await denseFilesOf();
    if (!(await store(cache, older, 'assets.json'))) return keys;
    const list = await (await cache.match('assets.json')).json();
    const replaced = new Set();
    const added = [DENSE];
    for (const [url, [, , name]] of Object.entries(dense)) {
      if (name && !list.files[name]) continue;
      if (name) replaced.add(list.files[name].url);
      added.push(url);
    }
    return [...keys.filter((k) => !replaced.has(k)), ...added];
  } catch (e) {
    return keys;  // no 2x list to be had: the 1x set
  }
}

// Stores the file at `key` if it is the build's; true when it is in the cache after.
// `older` are the scope's caches of earlier builds. A full storage throws.
async function store(cache, older, key) {
  if (await cache.match(key)) return true;  // stored by an earlier try of this build
  if (!ENTRIES.has(key)) {
    for (const old of older) {
      const kept = await old.match(key);
      if (kept) {
        await cache.put(key, kept);
        return true;
      }
    }
  }
  try {
    // What the page has just loaded comes from the browser's own cache with no round
    // trip; the hash check keeps a stale or foreign copy out, and it is fetched once
    // more past that cache.
    let response = await fetch(new Request(key, { cache: ENTRIES.has(key) ? 'no-cache' : 'force-cache' }));
    if (!(await isTheBuilds(key, response))) {
      response = await fetch(new Request(key, { cache: 'reload' }));
      if (!(await isTheBuilds(key, response))) return false;
    }
    await cache.put(key, response);
    return true;
  } catch (e) {
    if (isQuota(e)) throw e;
    return false;
  }
}

async function tellPages(message) {
  for (const client of await self.clients.matchAll({ type: 'window', includeUncontrolled: true })) {
    client.postMessage(message);
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const older = [];
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) older.push(await caches.open(name));
    }
    const cache = await caches.open(CACHE);
    const keys = await installKeys(cache, older);
    let needed = 0;
    for (const k of keys) needed += ((await wanted(k)) || [0])[0];
    const missing = [];
    try {
      // a few at a time
      for (let i = 0; i < keys.length; i += 6) {
        const batch = keys.slice(i, i + 6);
        const stored = await Promise.all(batch.map((k) => store(cache, older, k)));
        missing.push(...batch.filter((k, j) => !stored[j]));
      }
    } catch (e) {
      if (!isQuota(e)) throw e;
      // What was stored can't be kept: the rest would not fit either, and the space is
      // the page's. The page remembers how much was needed and does not try again
      // until the browser offers that much.
      await caches.delete(CACHE);
      await tellPages({ type: 'offline-unavailable', reason: 'quota', needed, version: VERSION });
      throw new Error('the browser\'s storage is full');
    }
    if (missing.length) {
      await tellPages({ type: 'offline-unavailable', reason: 'failing', files: missing.slice(0, 5), version: VERSION });
      throw new Error('not the build\'s files: ' + missing.slice(0, 5).join(', '));
    }
    await tellPages({ type: 'version-ready', version: VERSION });
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The page, on the title: this worker, waiting, takes over.
self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'take-over') self.skipWaiting();
});

// Navigations to the page get the page, whatever its parameters (?level=3, ?trace);
// the build's files come from the cache; anything else goes to the network as it is.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const key = keyOf(request.url);
  if (request.mode === 'navigate' && key !== './' && key !== 'index.html') return;
  const stored = request.mode === 'navigate' ? './' : key;
  if (!stored || !(stored in FILES || isDense(stored))) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(stored);
    if (hit) return hit;
    const response = await fetch(request);
    // a file missing from the cache (a failed install) is stored once it is the build's;
    // the page has its answer meanwhile, as it streams
    const copy = response.clone();
    event.waitUntil(isTheBuilds(stored, copy).then((ok) => ok && cache.put(stored, copy)).catch(() => {}));
    return response;
  })());
});
