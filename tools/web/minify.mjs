// Minifies the site's scripts for the browser (tools/web/build_site.py runs it): comments
// and whitespace out, local names shortened, dead branches dropped, with Debian's terser
// (node-terser, tools/setup --web-build). Top-level names stay: the page's scripts and
// the program's share them as globals (Module, hiddenTenLoad, ...).
//   node tools/web/minify.mjs IN OUT [IN OUT ...]
// A file terser cannot parse ends the build with its name and the error.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let minify;
try {
  ({ minify } = require('/usr/share/nodejs/terser'));
} catch (e) {
  console.error(`tools/web/minify.mjs: no terser (${e.message}); install Debian's node-terser (tools/setup --web-build)`);
  process.exit(1);
}

const args = process.argv.slice(2);
if (args.length === 0 || args.length % 2) {
  console.error('usage: node tools/web/minify.mjs IN OUT [IN OUT ...]');
  process.exit(2);
}
for (let i = 0; i < args.length; i += 2) {
  try {
    const { code } = await minify(readFileSync(args[i], 'utf8'), { ecma: 2020, compress: { passes: 2 }, mangle: true });
    writeFileSync(args[i + 1], code);
  } catch (e) {
    console.error(`tools/web/minify.mjs: ${args[i]}: ${e.message}${e.line ? ` (line ${e.line})` : ''}`);
    process.exit(1);
  }
}
