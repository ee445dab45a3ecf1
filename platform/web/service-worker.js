// Offline play: a cache-first service worker. The site build fills in VERSION (a hash of
// the site's files) and FILES (every file of the site), so each build gets a cache of its
// own: the new worker fills its cache while the old one still serves, then takes over
// and deletes every older cache of the game.
const VERSION = '@VERSION@';
const FILES = ['@FILES@'];
const PREFIX = 'hidden-ten-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // no-cache revalidates each file with the server: what the page has just loaded costs
    // only a 304, and a stale copy never lands in a new cache.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' })));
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
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself is one file whatever its parameters (?level=3, ?trace).
    const hit = request.mode === 'navigate'
      ? await cache.match(request, { ignoreSearch: true })
      : await cache.match(request);
    return hit || fetch(request);
  })());
});
