// The page's picture-shape switch, outside the game: "Stretch" widens the design to
// the screen (the game's default, --shape stretch), "Keep shape" shows it undistorted
// with the backdrops going on beside it (--shape keep). The choice is kept in
// localStorage; page.js gives it to the game at start (hiddenTenShape.stored()), unless
// the address names ?shape= or runs a script. The game fixes its shape when it starts,
// as on the desktop, so a change reloads the page. The switch shows on the title and
// the level select, in their top right corner, where it covers nothing to find: two
// buttons of at least 44 CSS px each way with 16 px text. In portrait the page's
// "turn your device" cover is up and the switch is hidden, so it is never above it.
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

  // Styled through the element's style (the page's policy takes no inline style sheet).
  const box = document.createElement('div');
  box.id = 'shape';
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', 'Picture shape');
  Object.assign(box.style, {
    position: 'fixed', right: 'max(8px, env(safe-area-inset-right))', top: 'max(8px, env(safe-area-inset-top))',
    display: 'none', gap: '4px', padding: '4px', borderRadius: '26px', zIndex: '1',
    background: 'rgba(24, 14, 6, 0.72)', boxShadow: '0 2px 8px rgba(0, 0, 0, 0.45)',
    font: '600 16px/1 system-ui, sans-serif',
  });
  for (const [shape, label] of SHAPES) {
    const button = document.createElement('button');
    const on = shape === current;
    button.type = 'button';
    button.dataset.shape = shape;
    button.textContent = label;
    button.setAttribute('aria-pressed', String(on));
    Object.assign(button.style, {
      minWidth: '44px', minHeight: '44px', padding: '0 16px', border: '0', borderRadius: '22px',
      background: on ? '#f5b82e' : 'none', color: on ? '#1c1206' : '#f6ecd9', font: 'inherit', cursor: 'pointer',
      touchAction: 'manipulation',
    });
    button.addEventListener('click', () => choose(shape));
    box.appendChild(button);
  }

  // On the title and the level select, in landscape: the game tells the page each
  // scene it runs.
  const SHOWN_ON = ['HelloWorld', 'Level_Screen'];
  const portrait = window.matchMedia('(orientation: portrait)');
  let scene = '';
  function show() {
    box.style.display = SHOWN_ON.includes(scene) && !portrait.matches ? 'flex' : 'none';
  }
  portrait.addEventListener('change', show);
  window.addEventListener('hiddenten:scene', (event) => {
    scene = (event.detail && event.detail.scene) || '';
    show();
  });
  // The page's loader runs this once the document is read (index.html).
  if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', () => document.body.appendChild(box));
  else document.body.appendChild(box);
})();
