// The site's smaller copies of the sounds, font and icons (tools/web/copies.py): each
// sound the site has re-encoded decodes in the browser to exactly as many frames as the
// original (the encoder's delay and padding dropped by its gapless header), so the title
// music still loops without a gap; and the build stops, naming the packages, where the
// tools it needs are missing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { openPage } from './lib/browser.mjs';
import { withSite } from './lib/fixture.mjs';
import { REPO, SITE } from './lib/paths.mjs';

const ASSETS = join(REPO, 'assets');
// the game's sounds whose file in the site (under its hashed name) is not the original
const list = JSON.parse(readFileSync(join(SITE, 'assets.json'), 'utf8'));
const copied = Object.keys(list.files).filter((f) => f.endsWith('.mp3')
  && !readFileSync(join(SITE, decodeURIComponent(list.files[f].url))).equals(readFileSync(join(ASSETS, f))));

// the originals beside the site, under /original/
const extra = Object.fromEntries(copied.map((f) => [`/original/${f}`, readFileSync(join(ASSETS, f))]));
const web = withSite({ extra });

test('the re-encoded sounds decode in the browser to as many frames as the originals', async () => {
  assert.ok(copied.includes('news_intro.mp3'), `the title music has its copy (copies: ${copied.join(', ')})`);
  const page = await openPage(web.browser, 'phone');
  try {
    await page.goto(web.site.url + 'manifest.webmanifest');
    for (const f of copied) {
      const [copy, original] = await page.evaluate(async (f, url) => {
        const decode = async (url) => {
          const data = await (await fetch(url)).arrayBuffer();
          const bytes = data.byteLength;  // decoding detaches the data
          const buffer = await new OfflineAudioContext(1, 1, 44100).decodeAudioData(data);
          return { bytes, frames: buffer.length, channels: buffer.numberOfChannels };
        };
        return [await decode(url), await decode('original/' + encodeURIComponent(f))];
      }, f, list.files[f].url);
      assert.ok(copy.bytes < original.bytes, `${f}: the copy is smaller (${copy.bytes} against ${original.bytes} bytes)`);
      assert.deepEqual({ ...copy, bytes: 0 }, { ...original, bytes: 0 }, `${f}: frames and channels`);
    }
  } finally {
    await page.browserContext().close();
  }
});

test('without lame and pngquant the copies stop the build, naming the packages', () => {
  const dir = mkdtempSync(join(tmpdir(), 'hidden-ten-copies-'));
  try {
    cpSync(join(ASSETS, 'news_intro.mp3'), join(dir, 'news_intro.mp3'));
    // a PATH with python but neither tool
    const r = spawnSync('/usr/bin/python3', [join(REPO, 'tools', 'web', 'copies.py'), dir, join(dir, 'cache')],
      { env: { ...process.env, PATH: '/nonexistent' }, encoding: 'utf8' });
    assert.notEqual(r.status, 0, 'the copies fail');
    assert.match(r.stderr, /missing Debian packages: lame, pngquant \(tools\/setup --web-build installs them\)/);
    assert.deepEqual(readdirSync(dir), ['news_intro.mp3'], 'nothing written');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
