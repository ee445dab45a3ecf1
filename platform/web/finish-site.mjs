// Makes a built site installable and playable offline: copies the web app manifest, the
// home-screen icons and the worker's registration (offline.js) into it, then writes its
// service worker with the list of every file of the site and a version that is a hash
// of their contents, so a new build gets a new cache and an unchanged build keeps the
// old one.
//   node platform/web/finish-site.mjs SITE_DIR
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const repo = join(here, '..', '..');
const site = process.argv[2];
if (!site || !statSync(site, { throwIfNoEntry: false })?.isDirectory()) {
  console.error('finish-site: usage: node platform/web/finish-site.mjs SITE_DIR (an existing folder)');
  process.exit(2);
}

for (const f of ['manifest.webmanifest', 'offline.js']) copyFileSync(join(here, f), join(site, f));
mkdirSync(join(site, 'icons'), { recursive: true });
for (const side of [192, 512]) {
  copyFileSync(join(repo, 'assets', `icon_${side}.png`), join(site, 'icons', `icon_${side}.png`));
}

const worker = 'service-worker.js';
function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesUnder(join(dir, e.name)) : [join(dir, e.name)]);
}
const files = filesUnder(site)
  .map((f) => relative(site, f).split(sep).join('/'))
  .filter((f) => f !== worker)
  .sort();
const hash = createHash('sha256');
for (const f of files) hash.update(f).update('\0').update(readFileSync(join(site, f))).update('\0');
const version = hash.digest('hex').slice(0, 16);

// './' as well as index.html: the page is opened by its folder's address.
const urls = ['./', ...files.map((f) => f.split('/').map(encodeURIComponent).join('/'))];
const source = readFileSync(join(here, worker), 'utf8')
  .replace("'@VERSION@'", JSON.stringify(version))
  .replace("['@FILES@']", JSON.stringify(urls, null, 1));
writeFileSync(join(site, worker), source);
console.log(`finish-site: ${files.length} files, cache version ${version}`);
