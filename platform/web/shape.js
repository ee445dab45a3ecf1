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

  const box = document.createElement('div');
  box.id = 'shape';
  box.setAttribute('role', 'group');
  box.setAttribute('aria-label', 'Picture shape');
  // Styled through the elements (the page's security policy allows no inserted <style>).
  Object.assign(box.style, {
    position: 'fixed', right: 'max(8px, env(safe-area-inset-right))', top: '8px', display: 'none', zIndex: '1',
    borderRadius: '14px', background: 'rgba(0, 0, 0, 0.45)', padding: '2px', fontSize: '12px',
  });
  for (const [shape, label] of SHAPES) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.shape = shape;
    button.textContent = label;
    button.setAttribute('aria-pressed', String(shape === current));
    Object.assign(button.style, {
      border: '0', borderRadius: '12px', padding: '4px 9px', font: 'inherit', cursor: 'pointer',
      background: shape === current ? 'rgba(245, 184, 46, 0.9)' : 'none', color: shape === current ? '#000' : '#ddd',
    });
    button.addEventListener('click', () => choose(shape));
    box.appendChild(button);
  }

  // On the title only: the game tells the page each scene it runs.
  window.addEventListener('hiddenten:scene', (event) => {
    box.style.display = event.detail && event.detail.scene === 'HelloWorld' ? 'block' : 'none';
  });
  window.addEventListener('DOMContentLoaded', () => document.body.appendChild(box));
})();
