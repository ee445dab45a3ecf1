// Offline play and updates. Registers the service worker (service-worker.js, written by
// the site build) once every asset file is in (the game's `hiddenten:loaded` event), so
// its cache fills from what the page has just loaded instead of competing with the
// title's first files. On the title it shows the worker's notes: that offline play isn't
// available and why, and that a new version is ready (a tap, or the next start, lets it
// take over: the page reloads on the title, so no level is cut short and no session
// mixes the files of two builds).
(function () {
  'use strict';
  if (!('serviceWorker' in navigator)) return;
  const NOTE_KEY = 'hidden-ten.offline';
  const container = navigator.serviceWorker;
  const hadController = !!container.controller;
  let onTitle = false;
  let started = false;
  let takingOver = false;
  let reloadOnTitle = false;
  let offlineNote = '';

  // A storage too small is tried again after a day (the browser's own estimate of its
  // quota says nothing of the limit that failed).
  const QUOTA_RETRY_MS = 24 * 3600 * 1000;
  // What an earlier visit learned: { reason: 'quota', needed: bytes, at: time }.
  function remembered() {
    try {
      return JSON.parse(localStorage.getItem(NOTE_KEY) || 'null');
    } catch (e) {
      return null;
    }
  }
  function remember(value) {
    try {
      if (value) localStorage.setItem(NOTE_KEY, JSON.stringify(value));
      else localStorage.removeItem(NOTE_KEY);
    } catch (e) {
      // no localStorage: the worker tells again on the next visit
    }
  }

  // The note at the title's foot; a tap on it does what it says (the new version).
  const note = document.createElement('button');
  note.id = 'offline-note';
  note.type = 'button';
  Object.assign(note.style, {
    position: 'fixed', left: '50%', bottom: 'max(10px, env(safe-area-inset-bottom))', transform: 'translateX(-50%)',
    display: 'none', zIndex: '1', border: '0', borderRadius: '14px', padding: '6px 14px', font: '13px system-ui, sans-serif',
    background: 'rgba(0, 0, 0, 0.6)', color: '#fff', cursor: 'pointer', maxWidth: '90vw',
  });
  note.addEventListener('click', () => {
    if (note.dataset.kind === 'update') takeOver();
    else note.style.display = 'none';
  });
  // The page's loader may run this after the document is read (index.html).
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => document.body.appendChild(note));
  else document.body.appendChild(note);

  let waiting = null;
  function showNote() {
    const text = waiting ? 'A new version is ready: tap to start it' : offlineNote;
    note.textContent = text;
    note.dataset.kind = waiting ? 'update' : 'offline';
    note.style.display = onTitle && text ? 'block' : 'none';
  }

  function takeOver() {
    if (!waiting || takingOver) return;
    takingOver = true;
    waiting.postMessage({ type: 'take-over' });
  }

  function watch(registration) {
    const found = (worker) => {
      if (!worker) return;
      const settle = () => {
        if (worker.state !== 'installed' || !container.controller) return;
        waiting = worker;
        // before the game has started nothing is being played: take over at once
        if (!started) takeOver();
        showNote();
      };
      worker.addEventListener('statechange', settle);
      settle();
    };
    found(registration.waiting);
    registration.addEventListener('updatefound', () => found(registration.installing));
  }

  let registered = null;
  function register() {
    if (registered) return registered;
    registered = container.register('service-worker.js').then((registration) => {
      watch(registration);
      return registration;
    }, (e) => {
      console.warn('[offline] the service worker could not be registered (' + e.message + '); no offline play');
    });
    return registered;
  }

  // The worker's notes.
  container.addEventListener('message', (event) => {
    const message = event.data || {};
    if (message.type === 'offline-unavailable') {
      if (message.reason === 'quota') {
        remember({ reason: 'quota', needed: message.needed, at: Date.now() });
        offlineNote = 'Offline play isn\'t available: the browser\'s storage is full';
      } else {
        offlineNote = 'Offline play isn\'t available: some of the game\'s files could not be stored';
      }
      console.warn('[offline] ' + offlineNote + (message.files ? ' (' + message.files.join(', ') + ')' : ''));
      showNote();
    } else if (message.type === 'version-ready') {
      remember(null);
    }
  });

  // The worker that controls the page changed: the page reloads on the title (at once
  // when it asked for it there, else when the player is next there). The first worker
  // of a first visit only starts serving the same build.
  container.addEventListener('controllerchange', () => {
    if (!hadController && !takingOver) return;
    if (onTitle || takingOver || !started) location.reload();
    else reloadOnTitle = true;
  });

  window.addEventListener('hiddenten:scene', (event) => {
    started = true;
    onTitle = event.detail && event.detail.scene === 'HelloWorld';
    if (onTitle && reloadOnTitle) return location.reload();
    // a long session finds a new build when the player is back on the title
    if (onTitle && registered) registered.then((r) => r && r.update()).catch(() => {});
    showNote();
  });

  // Whether to set up offline play on this visit: not within a day of a storage too small.
  function worthTrying() {
    const earlier = remembered();
    if (!earlier || earlier.reason !== 'quota' || !(Date.now() - earlier.at < QUOTA_RETRY_MS)) return true;
    offlineNote = 'Offline play isn\'t available: the browser\'s storage is full';
    showNote();
    return false;
  }

  // A page already controlled by a worker checks it for a new build at once.
  if (hadController) register();
  window.addEventListener('hiddenten:loaded', () => {
    if (worthTrying()) register();
  });
})();
