// Offline play: registers the service worker (service-worker.js, written by the site
// build) once every asset group is in, so its cache fills from what the page has just
// loaded (revalidated, 304s) instead of competing with the title's first files.
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  function register() {
    navigator.serviceWorker.register('service-worker.js').catch((e) => {
      console.warn('[offline] the service worker could not be registered (' + e.message + '); no offline play');
    });
  }
  function whenLoaded() {
    const game = window.hiddenTen;
    if (game && game.status === 'error') return;
    if (game && game.loadedGroups().includes('levels')) register();
    else setTimeout(whenLoaded, 250);
  }
  // A page already controlled by a worker checks it for a new build at once.
  if (navigator.serviceWorker.controller) register();
  else whenLoaded();
})();
