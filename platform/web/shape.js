// The page's picture-shape switch, outside the game: "Stretch" widens the design to
// the screen (the game's default, --shape stretch), "Keep shape" shows it undistorted
// with the backdrops going on beside it (--shape keep). The choice is kept in
// localStorage; page.js gives it to the game at start (hiddenTenShape.stored()), unless
// the address names ?shape= or runs a script. The game fixes its shape when it starts,
// as on the desktop, so a change reloads the page. The switch shows on the title
// scene only, in its top right corner, where it covers nothing to find.
(function () {
  'use strict';
  const KEY = 'hidden-ten.shape';
  const SHAPES = [['stretch', 'Stretch'], ['keep', 'Keep shape']];
  const params = new URLSearchParams(location.search);

  function stored() {
    try {
      const value = localStorage.getItem(KEY);
      return value === 'keep' || value === 'stretch' ? value : null;
    } catch (e) {
      return null;  // no localStorage (a private window may refuse it): the default
    }
  }
  window.hiddenTenShape = { stored: stored };
  if (params.has('script')) return;

  const current = params.get('shape') || stored() || 'stretch';

  function choose(shape) {
    if (shape === current) return;
    try {
      localStorage.setItem(KEY, shape);
    } catch (e) {
      console.warn('[shape] localStorage is not available (' + e.message + '); the choice lasts this visit');
    }
    const url = new URL(location.href);
    url.searchParams.set('shape', shape);
    if (stored() === shape) url.searchParams.delete('shape');
    location.replace(url.href);
  }

  const style = document.createElement('style');
  style.textContent =
    '#shape { position: fixed; right: max(8px, env(safe-area-inset-right)); top: 8px; display: none; z-index: 1;' +
    ' border-radius: 14px; background: rgba(0, 0, 0, 0.45); padding: 2px; font-size: 12px; }' +
    '#shape button { border: 0; border-radius: 12px; padding: 4px 9px; background: none; color: #ddd;' +
    ' font: inherit; cursor: pointer; }' +
    '#shape button[aria-pressed="true"] { background: rgba(245, 184, 46, 0.9); color: #000; }';
  document.head.appendChild(style);
  const box = document.createElement('div');
  box.id = 'shape';
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', 'Picture shape');
  for (const [shape, label] of SHAPES) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.shape = shape;
    button.textContent = label;
    button.setAttribute('aria-pressed', String(shape === current));
    button.addEventListener('click', () => choose(shape));
    box.appendChild(button);
  }

  // On the title only. The scene's name alone: the whole state line, asked this often,
  // took a tenth of the main thread's time in play on a slow phone.
  function follow() {
    const game = window.hiddenTen;
    const scene = game && game.status === 'running' ? game.scene() : '';
    box.style.display = scene === 'HelloWorld' ? 'block' : 'none';
  }
  // The page's loader runs this once the document is read (index.html).
  const show = () => {
    document.body.appendChild(box);
    setInterval(follow, 400);
  };
  if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', show);
  else show();
})();
