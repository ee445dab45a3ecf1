// Loaded first by the page under test (tests/web/lib/engines.mjs serves it): the page's
// animation frames run only when the test asks, each one 60 Hz step (16,667 us) after
// the last, and the next waits until the pictures asked for are decoded, so every
// engine draws the same frames whatever its speed.
(function () {
  'use strict';
  let callbacks = [];
  let frame = 0;
  window.requestAnimationFrame = (callback) => callbacks.push(callback);
  window.cancelAnimationFrame = () => {};
  const pictures = () => (window.hiddenTenPictures ? window.hiddenTenPictures.pending : 0);
  window.testClock = {
    get frame() { return frame; },
    // Runs `count` animation frames.
    async run(count) {
      for (let i = 0; i < count; ++i) {
        ++frame;
        const now = (frame * 16667 + 0.5) / 1000;
        const due = callbacks;
        callbacks = [];
        for (const callback of due) callback(now);
        while (pictures()) await new Promise((resolve) => setTimeout(resolve, 1));
      }
    },
  };
})();
