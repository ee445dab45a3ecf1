// Where the tests find what they test: the built site, the desktop program, the repository,
// and where they leave their screenshots and traces.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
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

// The site's file the page fetches for the game's file `name` (under assets/): its WebP
// copy where the site has one (assets.json's pictures), else the file itself.
export function served(name) {
  const list = join(SITE, 'assets.json');
  const pictures = existsSync(list) ? JSON.parse(readFileSync(list, 'utf8')).pictures || {} : {};
  return (pictures[name] || [name])[0];
}
