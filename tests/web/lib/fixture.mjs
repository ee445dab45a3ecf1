// The set-up most browser test files share: the built site served on 127.0.0.1 and
// Debian's Chromium launched before the file's (or the describe's) tests, both closed
// after them.
import { after, before } from 'node:test';
import { launch } from './browser.mjs';
import { SITE } from './paths.mjs';
import { SiteServer } from './server.mjs';

// Registers the before and after hooks where it is called (a file's top level, or a
// describe) and returns the fixture; its `site` (a SiteServer with `extra` files beside
// the site's) and `browser` (launched with `args`) are there once the tests run.
export function withSite({ extra = {}, args = [] } = {}) {
  const fixture = { site: null, browser: null };
  before(async () => {
    fixture.site = await new SiteServer(SITE, { extra }).start();
    fixture.browser = await launch(args);
  });
  after(async () => {
    await fixture.browser?.close();
    await fixture.site?.stop();
  });
  return fixture;
}
