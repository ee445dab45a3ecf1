// Makes a built site installable and playable offline: copies the web app manifest and
// the worker's registration (offline.js) into it (the build has put the home-screen
// icons in icons/), then writes its service worker with the list of every file of the
// site and a version that is a hash of their contents, so a new build gets a new cache
// and an unchanged build keeps the old one.
//   node platform/web/finish-site.mjs SITE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import zlib, { brotliCompressSync, gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (!site || !statSync(site, { throwIfNoEntry: false })?.isDirectory()) {
  console.error('finish-site: usage: node platform/web/finish-site.mjs SITE_DIR (an existing folder)');
  process.exit(2);
}

for (const f of ['manifest.webmanifest', 'offline.js']) copyFileSync(join(here, f), join(site, f));
for (const side of [192, 512]) {
  if (!existsSync(join(site, 'icons', `icon_${side}.png`))) {
    console.error(`finish-site: ${site}/icons/icon_${side}.png is missing (the manifest and the page name it)`);
    process.exit(1);
  }
}
// The manifest's screenshots (shown when installing; not needed to play, so not cached).
mkdirSync(join(site, 'screenshots'), { recursive: true });
for (const f of readdirSync(join(here, 'screenshots'))) copyFileSync(join(here, 'screenshots', f), join(site, 'screenshots', f));

// The page counts the program's bytes in its progress: its size goes into assets.json.
const listPath = join(site, 'assets.json');
const list = JSON.parse(readFileSync(listPath, 'utf8'));
list.program = { 'hidden-ten.wasm': statSync(join(site, 'hidden-ten.wasm')).size };
// With WebP pictures (tools/web/pictures.py), the page maps each PNG name the game uses
// to its WebP copy: { "NAME.png": ["NAME.webp", bytes] }.
const picturesPath = join(site, 'pictures.json');
if (existsSync(picturesPath)) {
  const chosen = JSON.parse(readFileSync(picturesPath, 'utf8'));
  list.pictures = Object.fromEntries(Object.entries(chosen).map(([png, [webp, size]]) => [png, [webp, size]]));
  rmSync(picturesPath);
}
writeFileSync(listPath, JSON.stringify(list) + '\n');
// The page's first files (index.html's "hidden-ten-start" block: the list, the program
// and the scripts) get their sizes and SHA-256, which the page's loader checks; the site
// sets no script policy, so the loader runs the scripts' checked bytes inline ("inline").
const pagePath = join(site, 'index.html');
const START = /(<script type="application\/json" id="hidden-ten-start">)([\s\S]*?)(<\/script>)/;
const page = readFileSync(pagePath, 'utf8');
const start = JSON.parse(START.exec(page)[2]);
for (const entry of [start.list, start.wasm, start.glue, ...start.scripts]) {
  const bytes = readFileSync(join(site, decodeURIComponent(entry.url)));
  entry.size = bytes.length;
  entry.sha256 = createHash('sha256').update(bytes).digest('hex');
}
start.inline = true;
writeFileSync(pagePath, page.replace(START, (m, open, body, close) => `${open}\n${JSON.stringify(start)}\n${close}`));
// The PNGs that have a WebP copy are fallbacks: a browser fetches them only when it
// can't read WebP, so the worker stores them only then.
const fallbacks = Object.keys(list.pictures || {}).map((png) => 'assets/' + encodeURIComponent(png));

const worker = 'service-worker.js';
const COMPRESSED = /\.(br|gz)$/;
function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(join(dir, e.name)) : [join(dir, e.name)]);
}
const files = filesUnder(site)
  .map((f) => relative(site, f).split(sep).join('/'))
  .filter((f) => f !== worker && !COMPRESSED.test(f))
  .sort();
const cached = files.filter((f) => !f.startsWith('screenshots/'));

// The build's file list: each file's size and SHA-256, so the service worker stores
// only the build's own files (never a sign-in page answering in their place).
const hash = createHash('sha256');
const listed = {};
const url = (f) => f.split('/').map(encodeURIComponent).join('/');
for (const f of files) {
  const bytes = readFileSync(join(site, f));
  if (cached.includes(f)) listed[url(f)] = [bytes.length, createHash('sha256').update(bytes).digest('hex')];
  hash.update(f).update('\0').update(bytes).update('\0');
}
const version = hash.digest('hex').slice(0, 16);
// './' is the page as opened by its folder's address: index.html.
listed['./'] = listed['index.html'];
const source = readFileSync(join(here, worker), 'utf8')
  .replace("'@VERSION@'", JSON.stringify(version))
  .replace("{ '@FILES@': [0, ''] }", JSON.stringify(listed, null, 1))
  .replace("['@FALLBACKS@']", JSON.stringify(fallbacks));
writeFileSync(join(site, worker), source);

// Compressed copies beside the files that compress (brotli and gzip), which
// `./play --web` sends with their Content-Encoding: the browser compiles the program
// while it streams in. Pictures and MP3s are compressed already.
const COMPRESSIBLE = /\.(wasm|js|json|html|webmanifest|wav|plist|ttf|txt|css|svg)$/i;
let saved = 0;
for (const f of [...files, worker].filter((f) => COMPRESSIBLE.test(f))) {
  const bytes = readFileSync(join(site, f));
  const br = brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } });
  if (br.length > bytes.length * 0.9) continue;
  writeFileSync(join(site, f + '.br'), br);
  writeFileSync(join(site, f + '.gz'), gzipSync(bytes, { level: 9 }));
  saved += bytes.length - br.length;
}
console.log(`finish-site: ${files.length} files, cache version ${version}, compressed copies save ${(saved / 1e6).toFixed(2)} MB`);
