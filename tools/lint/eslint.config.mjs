// ESLint for the JavaScript of the tree: the page's scripts and the worker (plain
// browser scripts), the emscripten library (its own globals), and the Node tools and
// browser tests (modules). Run by tools/ci/lint from the repository's root.
import js from '@eslint/js';
import globals from 'globals';

// What the page's scripts put on window for each other, for the program and for tests.
const pageGlobals = { Module: 'writable', hiddenTen: 'readonly', hiddenTenPage: 'readonly', hiddenTenPictures: 'readonly',
                      hiddenTenShape: 'readonly', hiddenTenHost: 'readonly', hiddenTenEarly: 'readonly' };

export default [
  { ignores: ['**/node_modules/**', 'build*/**'] },
  js.configs.recommended,
  {
    rules: {
      // An unused argument often names what a callback is given; unused locals are faults.
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      // Empty catch blocks say "this may fail and that is fine" with a comment inside.
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },
  {
    files: ['platform/web/**/*.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, ...pageGlobals } },
  },
  {
    files: ['platform/web/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.serviceworker } },
  },
  {
    // emscripten's --js-library files: their globals come from the compiler's runtime.
    files: ['engine/backends/web/**/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { ...globals.browser, mergeInto: 'readonly', LibraryManager: 'readonly', Module: 'readonly',
                 UTF8ToString: 'readonly', stringToUTF8: 'readonly', lengthBytesUTF8: 'readonly',
                 HEAPU8: 'readonly', HEAP32: 'readonly', HEAPF32: 'readonly', _malloc: 'readonly', _free: 'readonly',
                 GL: 'readonly', FS: 'readonly', WebAudio: 'writable', wasmTable: 'readonly', getWasmTableEntry: 'readonly', dynCall: 'readonly' },
    },
  },
  {
    files: ['**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node } },
  },
  {
    // Functions the browser tests run inside the page (page.evaluate) see the page's globals.
    files: ['tests/web/**/*.mjs', 'bench/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser, ...pageGlobals } },
  },
];
