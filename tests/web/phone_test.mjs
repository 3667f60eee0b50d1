// phone_test.mjs - the pages on emulated phones and tablets:
// in portrait and landscape the whole picture is visible at 4:3 beside the
// on-page keys (upright, below it, the picture the full width) and nothing
// scrolls or zooms, not even under a finger or a pinch; every key at least
// 44 CSS pixels each way; a tap on the formula line focuses the soft
// keyboard's field; each page can be installed as an app; the keys are
// there only on touch screens; a finger held on an edge band pans about ten
// times a second; the Esc key ends the program on an upright phone without
// the "Start again" under the finger taking the tap.
//
//   node phone_test.mjs SITE
//
// Exit status 0: passed; 1: failed; 77: skipped (no Chromium or no
// puppeteer-core).
import path from 'node:path';
import { emulate, launch, missing, openPage, serve, sleep } from './browser.mjs';

const site = path.resolve(process.argv[2] || '');
if (process.argv.length !== 3) {
  console.error('usage: node phone_test.mjs SITE');
  process.exit(2);
}
const lack = await missing();
if (lack) {
  console.log(`phone pages: skipped: ${lack}`);
  process.exit(77);
}
const programs = ['panelplot', 'panelplot30', 'pictureplot'];
const devices = ['Pixel 5', 'Pixel 5 landscape', 'iPhone SE', 'iPhone SE landscape', 'iPhone 12 Pro',
  'iPhone 12 Pro landscape', 'iPad', 'iPad landscape'];
let failures = 0;
const fail = (text) => { console.log(`FAIL ${text}`); failures++; };

const started = (page) => page.waitForFunction(() => Module.funcplotFrames >= 1, { timeout: 10000 });
const measure = (page) => page.evaluate(() => {
  const box = (id) => { const r = document.getElementById(id).getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  const keys = document.getElementById('keys');
  return {
    width: innerWidth, height: innerHeight, canvas: box('screen'), keys: box('keys'),
    keysShown: getComputedStyle(keys).display !== 'none',
    keySizes: [...keys.querySelectorAll('button')].map((b) => { const r = b.getBoundingClientRect(); return [r.width, r.height]; }),
    scrollWidth: document.documentElement.scrollWidth, scrollHeight: document.documentElement.scrollHeight,
    scrolled: [scrollX, scrollY], zoom: visualViewport ? visualViewport.scale : 1,
  };
});
const inside = (r, width, height) => r[0] >= 0 && r[1] >= 0 && r[2] <= width + 0.5 && r[3] <= height + 0.5;
const overlap = (a, b) => a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];

// The page as it is laid out; label names the case.
function checkLayout(m, label, touchScreen) {
  const [l, t, r, b] = m.canvas;
  if (!inside(m.canvas, m.width, m.height)) fail(`${label}: picture ${m.canvas} not inside ${m.width}x${m.height}`);
  if (Math.abs((r - l) * 3 / 4 - (b - t)) > 1) fail(`${label}: picture ${r - l}x${b - t} is not 4:3`);
  if ((r - l) >= 640 && (r - l) % 640 !== 0) fail(`${label}: picture ${r - l} wide is not a whole scale`);
  if (m.scrollWidth > m.width || m.scrollHeight > m.height) fail(`${label}: page of ${m.scrollWidth}x${m.scrollHeight} scrolls`);
  if (m.keysShown !== touchScreen) fail(`${label}: on-page keys ${m.keysShown ? 'shown' : 'missing'}`);
  if (touchScreen && (!inside(m.keys, m.width, m.height) || overlap(m.keys, m.canvas))) {
    fail(`${label}: keys ${m.keys} off the screen or over the picture ${m.canvas}`);
  }
  if (!touchScreen) return;
  const small = m.keySizes.filter(([w, h]) => w < 44 || h < 44);
  if (small.length) fail(`${label}: keys smaller than 44x44: ${JSON.stringify(small)}`);
  if (m.height > m.width && m.width < 640 && (r - l < m.width - 1 || m.keys[1] < b)) {
    fail(`${label}: upright, the picture ${r - l} wide of ${m.width} with the keys at ${m.keys} not below it`);
  }
}

// The on-page key with these codes, its centre.
const keyCentre = (page, codes) => page.evaluate((codes) => {
  const r = document.querySelector(`#keys [data-keys="${codes}"]`).getBoundingClientRect();
  return [(r.left + r.right) / 2, (r.top + r.bottom) / 2];
}, codes);

const { server, url } = await serve(site);
const { browser, close } = await launch();
try {
  for (const program of programs) {
    for (const device of devices) {
      const label = `${program} on ${device}`;
      const { page, errors } = await openPage(browser, 800, 600);
      await emulate(page, device.split(' '));
      await page.goto(`${url}${program}.html`);
      await started(page);
      checkLayout(await measure(page), label, true);
      // A swipe and a pinch on the picture move neither the page nor its zoom.
      const [l, t, r, b] = (await measure(page)).canvas;
      const [cx, cy] = [(l + r) / 2, (t + b) / 2];
      const one = await page.touchscreen.touchStart(cx, cy);
      for (let i = 1; i <= 10; i++) { await one.move(cx - 8 * i, cy - 8 * i); await sleep(5); }
      const two = await page.touchscreen.touchStart(cx + 10, cy + 10);
      for (let i = 1; i <= 10; i++) { await two.move(cx + 10 + 8 * i, cy + 10 + 8 * i); await sleep(5); }
      await two.end();
      await one.end();
      await sleep(100);
      const after = await measure(page);
      if (after.scrolled[0] || after.scrolled[1] || after.zoom !== 1) {
        fail(`${label}: the page scrolled to ${after.scrolled} or zoomed to ${after.zoom} under the fingers`);
      }
      // A tap on the formula line opens the soft keyboard: its field has the focus.
      const lineRow = program === 'pictureplot' ? 20 : 455;
      const scale = (r - l) / 640;
      await page.touchscreen.tap(l + 100 * scale, t + lineRow * scale * 480 / (program === 'pictureplot' ? 350 : 480));
      await sleep(50);
      if (!await page.evaluate(() => document.activeElement === document.getElementById('typing'))) {
        fail(`${label}: a tap on the formula line does not open the soft keyboard`);
      }
      if (errors.length) fail(`${label}: console errors: ${errors.join(' | ')}`);
      await page.close();
    }
    const { page } = await openPage(browser, 1280, 960);
    await page.goto(`${url}${program}.html`);
    await started(page);
    checkLayout(await measure(page), `${program} on the desktop`, false);
    // Installable as an app: Chromium finds its manifest sound and complete.
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    if (!manifest.url || manifest.errors.length || installabilityErrors.length) {
      fail(`${program} cannot be installed: ${JSON.stringify([manifest.url, manifest.errors, installabilityErrors])}`);
    }
    await page.close();
  }

  // A finger held on the left band: a pan on the touch, then one every
  // 100 ms, each a redraw and so a frame (no arrow is drawn under a finger).
  {
    const { page } = await openPage(browser, 800, 600);
    await emulate(page, ['iPad', 'landscape']);
    await page.goto(`${url}panelplot.html#f=x`);
    await started(page);
    await sleep(500);
    const r = (await measure(page)).canvas;
    const scale = (r[2] - r[0]) / 640;
    const finger = await page.touchscreen.touchStart(r[0] + 5 * scale, r[1] + 200 * scale);
    await sleep(300);
    const before = await page.evaluate(() => Module.funcplotFrames);
    await sleep(2000);
    const frames = await page.evaluate(() => Module.funcplotFrames) - before;
    await finger.end();
    const rate = frames / 2;
    if (rate < 6 || rate > 14) fail(`a finger held on the left band pans ${rate} times a second, not about 10`);
    else console.log(`held band: ${rate} pans a second`);
    await page.close();
  }

  // The Esc key on an upright phone: the program ends and the page says so;
  // the "Start again" that appears under the finger does not take that tap,
  // and a tap begun on it afterwards starts the program again.
  for (const device of ['Pixel 5', 'iPhone 12 Pro']) {
    for (const program of ['panelplot', 'pictureplot']) {
      const label = `${program} on ${device}`;
      const { page } = await openPage(browser, 800, 600);
      await emulate(page, device.split(' '));
      await page.goto(`${url}${program}.html#f=x`);
      await started(page);
      await sleep(500);
      await page.evaluate(() => { window.notReloaded = true; });
      const [x, y] = await keyCentre(page, '27');
      await page.touchscreen.tap(x, y);
      await sleep(1000);
      const state = await page.evaluate(() => ({
        kept: window.notReloaded === true, ended: !document.getElementById('ended').hidden,
        text: document.getElementById('message').textContent,
      }));
      if (!state.kept) fail(`${label}: the Esc key reloaded the page`);
      else if (!state.ended || state.text !== `${program} has ended.`) fail(`${label}: Esc does not end: ${JSON.stringify(state)}`);
      else {
        const [rx, ry] = await page.evaluate(() => {
          const r = document.getElementById('restart').getBoundingClientRect();
          return [(r.left + r.right) / 2, (r.top + r.bottom) / 2];
        });
        const reload = page.waitForNavigation({ timeout: 5000 }).then(() => true, () => false);
        await page.touchscreen.tap(rx, ry);
        if (!await reload) fail(`${label}: a tap on "Start again" does not start the program again`);
      }
      await page.close();
    }
  }
} finally {
  await close();
  if (server.listening) server.close();
}
console.log(failures ? `phone pages: ${failures} failures` : 'phone pages: ok');
process.exit(failures ? 1 : 0);
