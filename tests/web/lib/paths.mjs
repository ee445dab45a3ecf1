// Where the tests find what they test: the built site, the desktop program, the repository,
// and where they leave their screenshots and traces.
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const SITE = resolve(process.env.HIDDEN_TEN_SITE || join(REPO, 'build-web', 'site'));
export const DESKTOP = resolve(process.env.HIDDEN_TEN_EXE || join(REPO, 'build', 'platform', 'desktop', 'hidden-ten'));
export const OUT = resolve(process.env.HIDDEN_TEN_WEB_OUT || join(dirname(SITE), 'web-tests'));
export const SCRIPTS = join(REPO, 'tests', 'e2e', 'scripts');

export function outDir(...parts) {
  const d = join(OUT, ...parts);
  mkdirSync(d, { recursive: true });
  return d;
}

// The site's file under assets/ that the page fetches for the game's file `name`: its
// WebP copy where the site has one, else the file itself, under its hashed name
// (assets.json's files).
export function served(name) {
  const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
  return decodeURIComponent(list.files[name].url.replace(/^assets\//, ''));
}

// The PNGs of the pictures with a WebP copy (the list assets.json's "png" names, which
// only a page without WebP reads): {NAME: {url, size, sha256}}, empty without WebP copies.
export function pngFiles(site = SITE) {
  const list = JSON.parse(readFileSync(join(site, 'assets.json'), 'utf8'));
  return list.png ? JSON.parse(readFileSync(join(site, decodeURIComponent(list.png.url)), 'utf8')).files : {};
}

// The game's file name of a file the site serves under assets/ (its hashed name, or its
// WebP copy's), or the name itself when it is none of them.
export function gameName(servedName) {
  const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
  const png = pngFiles();
  for (const [name, f] of Object.entries(list.files)) {
    if ([f.url, png[name]?.url].some((u) => u && decodeURIComponent(u) === 'assets/' + servedName)) return name;
  }
  return servedName;
}

// The site's address of one of the page's scripts or the program (`NAME.js`), under its
// hashed name (assets.json's code).
export function codeUrl(name) {
  const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
  return list.code[name];
}
