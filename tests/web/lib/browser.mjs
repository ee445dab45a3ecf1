// Debian's Chromium driven through the DevTools Protocol (puppeteer-core, which brings
// no browser of its own): launch, phone and tablet emulation, and touches sent as CDP
// touch events, the way a finger reaches the page.
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

export const DEVICES = {
  phone: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  tablet: { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
  // the desktop program's default frame, one CSS pixel per window pixel (trace comparison)
  desktop: { width: 1024, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: true, isLandscape: true },
};

// `extraArgs` go to Chromium after ours (an autoplay policy, say).
export async function launch(extraArgs = []) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio', ...extraArgs];
  // Chromium's sandbox refuses to start as root; elsewhere it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 120_000 });
}

// A page emulating `device`, with its console and page errors collected in page.messages.
// Each page has a context of its own (empty caches, no service worker), except with
// `persistent`: the browser's default profile, where installing is possible (Chromium
// does not install from a private context).
export async function openPage(browser, device, { persistent = false } = {}) {
  const page = persistent ? await browser.newPage() : await (await browser.createBrowserContext()).newPage();
  page.messages = [];
  page.on('console', (m) => {
    page.messages.push(`${m.type()}: ${m.text()}`);
    // the message's arguments stay alive in the page until their handles are released
    for (const a of m.args()) a.dispose().catch(() => {});
  });
  page.on('pageerror', (e) => page.messages.push(`pageerror: ${e.message}`));
  await page.setViewport(DEVICES[device]);
  page.cdp = await page.createCDPSession();
  return page;
}

// A CDP touch event: touchStart and touchMove list the fingers on the screen (each with
// its own id), touchEnd the fingers lifted.
export async function touch(page, type, points) {
  await page.cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4, force: 1 })),
  });
}
