// Offline play: a cache-first service worker. The site build fills in VERSION (a hash of
// the site's files) and FILES (each file of the site with its size and SHA-256), so each
// build gets a cache of its own: the new worker fills its cache while the old one still
// serves, then takes over and deletes every older cache of the game.
//
// Only the build's own files are stored: an answer whose size or hash differs (a Wi-Fi
// sign-in page answering for every address, a truncated download) is never cached, and
// a cached file that no longer matches is dropped and fetched again. An install that
// could not store every file fails; the browser tries again on the next visit, keeping
// what was stored.
const VERSION = '@VERSION@';
const FILES = { '@FILES@': [0, ''] };
// PNGs with a WebP copy: stored when a browser that can't read WebP asks for them.
const FALLBACKS = new Set(['@FALLBACKS@']);
const PREFIX = 'hidden-ten-';
const CACHE = PREFIX + VERSION;

const keyOf = (url) => {
  const u = new URL(url, self.location.href);
  const base = new URL('./', self.location.href);
  return u.href.startsWith(base.href) ? u.pathname.slice(base.pathname.length) || './' : null;
};

async function isTheBuilds(key, response) {
  const want = FILES[key];
  if (!want || !response || !response.ok) return false;
  const bytes = await response.clone().arrayBuffer();
  if (bytes.byteLength !== want[0]) return false;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('') === want[1];
}

// Stores the file at `key` if it is the build's; true when it is in the cache after.
async function store(cache, key) {
  const cached = await cache.match(key);
  if (cached) {
    if (await isTheBuilds(key, cached)) return true;
    await cache.delete(key);
  }
  try {
    // What the page has just loaded comes from the browser's own cache with no round
    // trip (on a phone's network, a revalidation of every file took longer than their
    // download); the hash check keeps a stale or foreign copy out, and it is fetched
    // once more past that cache.
    const response = await fetch(new Request(key, { cache: 'force-cache' }));
    if (!(await isTheBuilds(key, response))) {
      // the browser's own cache may hold what came instead: once more, past it
      const again = await fetch(new Request(key, { cache: 'reload' }));
      if (!(await isTheBuilds(key, again))) return false;
      await cache.put(key, again);
      return true;
    }
    await cache.put(key, response);
    return true;
  } catch (e) {
    return false;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const keys = Object.keys(FILES).filter((k) => !FALLBACKS.has(k));
    const stored = [];
    // a few at a time
    for (let i = 0; i < keys.length; i += 6) {
      stored.push(...(await Promise.all(keys.slice(i, i + 6).map((k) => store(cache, k)))));
    }
    const missing = keys.filter((k, i) => !stored[i]);
    if (missing.length) throw new Error('not the build\'s files: ' + missing.slice(0, 5).join(', '));
    await self.skipWaiting();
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

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page itself is one file whatever its parameters (?level=3, ?trace).
  const key = request.mode === 'navigate' ? './' : keyOf(request.url);
  if (!key || !(key in FILES)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(key);
    if (hit) return hit;
    const response = await fetch(request);
    // a file missing from the cache (a failed install) is stored once it is the build's;
    // the page has its answer meanwhile, as it streams
    const copy = response.clone();
    event.waitUntil(isTheBuilds(key, copy).then((ok) => ok && cache.put(key, copy)).catch(() => {}));
    return response;
  })());
});
