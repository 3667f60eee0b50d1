// offline_test.mjs - the service worker in headless Chromium: a first visit
// to a page keeps that page's files and fetches no other program's; each
// program opened later is kept as it loads; with the server gone every
// page seen starts, and a reload too; with a server that takes requests
// and never answers, every page seen still starts within a few seconds
// from the kept files; and while the server answers, a change on it is
// seen at once.
//
//   node offline_test.mjs SITE
//
// Exit status 0: passed; 1: failed; 77: skipped (no Chromium or no
// puppeteer-core).
import path from 'node:path';
import { launch, missing, openPage, serve, sleep } from './browser.mjs';

const site = path.resolve(process.argv[2] || '');
if (process.argv.length !== 3) {
  console.error('usage: node offline_test.mjs SITE');
  process.exit(2);
}
const lack = await missing();
if (lack) {
  console.log(`offline pages: skipped: ${lack}`);
  process.exit(77);
}
const programs = ['panelplot', 'panelplot30', 'pictureplot'];
const patienceMs = 3000;    // the worker's wait for a server that does not answer
const startMs = 2000;       // then the page from the kept files, on a loaded machine
let failures = 0;
const fail = (text) => { console.log(`FAIL ${text}`); failures++; };

const started = (page, timeout = 10000) => page.waitForFunction(() => Module.funcplotFrames >= 1, { timeout });
// The files the worker keeps, by path.
const keptFiles = (page) => page.evaluate(async () => {
  const names = [];
  for (const name of await caches.keys()) {
    for (const request of await (await caches.open(name)).keys()) names.push(new URL(request.url).pathname.slice(1));
  }
  return names.sort();
});
// Waits until the worker keeps every one of `files`; the files kept then.
async function keptWith(page, ...files) {
  for (let i = 0; i < 100; i++) {
    const kept = await keptFiles(page);
    if (files.every((f) => kept.includes(f))) return kept;
    await sleep(100);
  }
  return keptFiles(page);
}

const { url, control, close: stopServer } = await serve(site);
const { browser, close } = await launch();
let serverUp = true;
try {
  const { page, errors } = await openPage(browser, 1280, 960);
  await page.goto(`${url}panelplot.html`);
  await started(page);
  await page.evaluate(() => navigator.serviceWorker.ready);
  // Icons are kept once the browser has asked for them, which it does when
  // it likes (and a busy headless one may not at all).
  const needed = ['panelplot.html', 'panelplot.js', 'panelplot.wasm', 'panelplot.webmanifest'];
  let kept = await keptWith(page, ...needed);
  for (const file of needed) {
    if (!kept.includes(file)) fail(`a first visit to panelplot does not keep ${file} (kept: ${kept.join(' ')})`);
  }
  const others = control.served.filter((r) => /^\/(panelplot30|pictureplot)\./.test(r.name)).map((r) => r.name);
  if (others.length) fail(`a first visit to panelplot fetches other programs: ${others.join(' ')}`);
  // What the page loaded is kept from the browser's cache, not fetched again.
  const twice = control.served.map((r) => r.name).filter((n, i, all) => all.indexOf(n) !== i && /^\/panelplot\./.test(n));
  if (twice.length) fail(`a first visit fetches ${[...new Set(twice)].join(' ')} more than once`);

  // The other programs are kept as they are opened.
  for (const program of programs.slice(1)) {
    await page.goto(`${url}${program}.html`);
    await started(page);
    kept = await keptWith(page, `${program}.html`, `${program}.js`, `${program}.wasm`);
    if (!kept.includes(`${program}.wasm`) || !kept.includes(`${program}.js`)) fail(`${program} is not kept when opened`);
  }

  // A change on the server is seen at once.
  control.replace.set('/LICENSE.txt', 'changed');
  const first = await page.evaluate(() => fetch('LICENSE.txt').then((r) => r.text()));
  control.replace.set('/LICENSE.txt', 'changed again');
  const second = await page.evaluate(() => fetch('LICENSE.txt').then((r) => r.text()));
  if (first !== 'changed' || second !== 'changed again') fail(`a change on the server is not seen at once: ${first}, ${second}`);

  // A server that takes every request and never answers: each page seen
  // starts from the kept files, the first within the worker's patience.
  control.hold = true;
  for (const program of programs) {
    const begun = Date.now();
    try {
      await page.goto(`${url}${program}.html`, { waitUntil: 'domcontentloaded', timeout: patienceMs + startMs });
      await started(page, Math.max(1, patienceMs + startMs - (Date.now() - begun)));
      console.log(`${program} with a server that never answers: first frame after ${Date.now() - begun} ms`);
    } catch (e) {
      fail(`${program} does not start within ${patienceMs + startMs} ms when the server never answers: ${e.message}`);
    }
  }

  // The server gone: every page seen starts, and a reload.
  await stopServer();
  serverUp = false;
  errors.length = 0;
  for (const program of programs) {
    try {
      await page.goto(`${url}${program}.html`);
      await started(page);
    } catch (e) {
      fail(`${program} does not start without the server: ${e.message}`);
    }
  }
  try {
    await page.reload();
    await started(page);
  } catch (e) {
    fail(`a reload without the server does not start the page: ${e.message}`);
  }
  // Only an icon the browser never asked for while online may be missing
  // offline; each such request's failure is also a console line.
  const failed = errors.filter((e) => e.startsWith('request failed'));
  const lost = failed.filter((e) => !/\/icons\/[^/]+$/.test(e));
  const lines = errors.filter((e) => !e.startsWith('request failed'));
  const unexplained = lines.filter((e) => !e.startsWith('Failed to load resource')).concat(
    lines.filter((e) => e.startsWith('Failed to load resource')).slice(failed.length - lost.length));
  if (lost.length || unexplained.length) fail(`offline: ${[...lost, ...unexplained].join(' | ')}`);
  await page.close();
} finally {
  await close();
  if (serverUp) await stopServer();
}
console.log(failures ? `offline pages: ${failures} failures` : 'offline pages: ok');
process.exit(failures ? 1 : 0);
