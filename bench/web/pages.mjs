// pages.mjs - the web pages' figures, in headless Chromium from a server on
// the loopback interface (figures.sh makes them a section of
// docs/performance.md):
//   first PROGRAM MS           navigation to the first frame put on the
//                              canvas (median of 5 loads, cache off)
//   size PROGRAM JS WASM       bytes of the page's .js and .wasm
//   native FORMULA US          the redraw's twin, native (REDRAWTIME) and in
//   page FORMULA US            its page, three runs each, taken in turn
//   idle PROGRAM PERCENT       CPU of all Chromium's processes, % of one
//                              core, over 10 s with a formula shown
//   phone PROGRAM MS           the same first frame on an emulated Pixel 5
//                              (median of 5 loads, cache off)
//   key NAME MS                a key's press to the animation frame that
//                              put its change on the canvas, panelplot,
//                              median of 20 presses
//   visit NAME ROUND ENC BROWSER REQUESTS SERVER
//                              a first visit (a Chromium with a fresh
//                              profile: no cache, no service worker) to a program's page or
//                              to function-plot's (its bundle and a page
//                              drawing y = x^2), served plain or gzipped
//                              (ENC): bytes received as the browser counts
//                              them (the page's responses and its service
//                              worker's, headers included), the requests,
//                              and the bodies as the server counts them;
//                              until the page is drawn and 3 s after
//   start NAME ROUND MS        a first visit's first frame on an emulated
//                              Pixel 5 with the CPU slowed 4x, panelplot
//                              and function-plot by turns
//   wakes PROGRAM COUNT        timer and animation frame callbacks that
//                              ran in 10 s on an idle page (formula shown,
//                              pointer still)
// The key figures want a quiet machine: a press is timed from the event's
// own timestamp.
//
//   node pages.mjs BUILD-WEB REDRAWTIME PEER
// (PEER: the folder holding function-plot.js and function-plot.html)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { emulate, launch, missing, openPage, serve, sleep } from '../../tests/web/browser.mjs';

const buildWeb = path.resolve(process.argv[2]);
const redrawtime = path.resolve(process.argv[3]);
const peer = path.resolve(process.argv[4]);
const programs = ['panelplot', 'panelplot30', 'pictureplot'];
const lack = await missing();
if (lack) {
  console.error(`pages.mjs: ${lack}`);
  process.exit(1);
}
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

// CPU seconds so far of a process and all its descendants.
function treeCpuSeconds(root) {
  const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  const stats = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const text = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(pid), { parent: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / ticks });
    } catch { /* gone meanwhile */ }
  }
  const inTree = (pid) => { for (let p = pid; p > 1; p = stats.get(p)?.parent ?? 0) if (p === root) return true; return false; };
  let total = 0;
  for (const [pid, s] of stats) if (inTree(pid)) total += s.cpu;
  return total;
}

const site = await serve(path.join(buildWeb, 'site'));
const bench = await serve(path.join(buildWeb, 'bench'));
const peerSite = await serve(peer);
const gzipped = { site: await serve(path.join(buildWeb, 'site'), { gzip: true }), peer: await serve(peer, { gzip: true }) };
const { browser, close } = await launch();

// A first visit in a fresh profile (a Chromium of its own): [bytes the
// browser received, requests].  The page's own responses are counted by
// Chromium's network events, those its service worker answered by the
// worker's own fetches (its resource timing's transferSize).
async function firstVisit(address, drawn) {
  const own = await launch();
  const page = (await own.browser.pages())[0] || await own.browser.newPage();
  await page.setViewport({ width: 1280, height: 960 });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const fromWorker = new Set();
  let bytes = 0, requests = 0;
  cdp.on('Network.responseReceived', (e) => { if (e.response.fromServiceWorker) fromWorker.add(e.requestId); });
  cdp.on('Network.loadingFinished', (e) => {
    if (fromWorker.has(e.requestId)) return;
    bytes += e.encodedDataLength;
    requests++;
  });
  await page.goto(address);
  await page.waitForFunction(drawn, { timeout: 20000 });
  await sleep(3000);
  for (const target of own.browser.targets().filter((t) => t.type() === 'service_worker')) {
    const worker = await target.worker();
    const entries = await worker.evaluate(() => performance.getEntriesByType('resource').map((e) => e.transferSize));
    for (const size of entries) if (size > 0) { bytes += size; requests++; }
  }
  await own.close();
  return [bytes, requests];
}

// Each server's count of the bodies it sent, from here on.
function serverBytes(server, from) {
  return server.control.served.slice(from).reduce((sum, r) => sum + r.bytes, 0);
}

try {
  for (let round = 0; round < 3; round++) {
    for (const [enc, servers] of [['plain', { site, peer: peerSite }], ['gzip', gzipped]]) {
      for (const name of [...programs, 'function-plot']) {
        const server = name === 'function-plot' ? servers.peer : servers.site;
        const from = server.control.served.length;
        const [bytes, requests] = name === 'function-plot'
          ? await firstVisit(`${server.url}function-plot.html`, () => window.plotted)
          : await firstVisit(`${server.url}${name}.html`, () => Module.funcplotFrames >= 1);
        console.log(`visit ${name} ${round} ${enc} ${bytes} ${requests} ${serverBytes(server, from)}`);
      }
    }
  }

  for (let round = 0; round < 7; round++) {
    for (const name of ['panelplot', 'function-plot']) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await emulate(page, ['Pixel', '5']);
      await page.emulateCPUThrottling(4);
      if (name === 'function-plot') {
        await page.goto(`${peerSite.url}function-plot.html`);
        await page.waitForFunction(() => window.plotted, { timeout: 30000 });
        console.log(`start ${name} ${round} ${(await page.evaluate(() => window.plotted)).toFixed(0)}`);
      } else {
        await page.goto(`${site.url}${name}.html`);
        await page.waitForFunction(() => Module.funcplotFirstFrame, { timeout: 30000 });
        console.log(`start ${name} ${round} ${(await page.evaluate(() => Module.funcplotFirstFrame)).toFixed(0)}`);
      }
      await context.close();
    }
  }

  for (const program of programs) {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const { page } = await openPage(browser, 1280, 960);
      await page.setCacheEnabled(false);
      await page.goto(`${site.url}${program}.html`);
      await page.waitForFunction(() => Module.funcplotFrames >= 1, { timeout: 10000 });
      times.push(await page.evaluate(() => Module.funcplotFirstFrame));
      await page.close();
    }
    console.log(`first ${program} ${median(times).toFixed(0)}`);
    const size = (ext) => fs.statSync(path.join(buildWeb, 'site', `${program}${ext}`)).size;
    console.log(`size ${program} ${size('.js')} ${size('.wasm')}`);
  }

  for (const program of programs) {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const { page } = await openPage(browser, 800, 600);
      await emulate(page, ['Pixel', '5']);
      await page.setCacheEnabled(false);
      await page.goto(`${site.url}${program}.html`);
      await page.waitForFunction(() => Module.funcplotFirstFrame, { timeout: 10000 });
      times.push(await page.evaluate(() => Module.funcplotFirstFrame));
      await page.close();
    }
    console.log(`phone ${program} ${median(times).toFixed(0)}`);
  }

  {
    // Each press well apart from the last frame; its time from the key
    // event's timestamp to the first animation frame that put the canvas.
    const { page } = await openPage(browser, 1280, 960);
    await page.evaluateOnNewDocument(() => {
      window.keyTimes = [];
      document.addEventListener('keydown', (e) => { window.keyAt = e.timeStamp; }, true);
      const request = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => request((time) => {
        const before = Module.funcplotFrames;
        callback(time);
        // The frame's own timestamp is when the frame began, which may come
        // before a key taken in the same frame: the canvas is put now.
        if (Module.funcplotFrames !== before && window.keyAt !== undefined) {
          window.keyTimes.push(performance.now() - window.keyAt);
          window.keyAt = undefined;
        }
      });
    });
    await page.goto(`${site.url}panelplot.html#f=sin(x)%2Fx*5`);
    await page.waitForFunction(() => Module.funcplotFrames >= 2, { timeout: 10000 });
    await sleep(500);
    for (const [name, keys] of [['plus', ['+', '-']], ['arrows', ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']]]) {
      const times = [];
      for (let i = 0; i < 20; i++) {
        await page.evaluate(() => { window.keyTimes = []; });
        await page.keyboard.press(keys[i % keys.length]);
        await sleep(250);
        const got = await page.evaluate(() => window.keyTimes);
        if (got.length) times.push(got[0]);
      }
      console.log(`key ${name} ${times.length ? median(times).toFixed(1) : '?'}`);
    }
    await page.close();
  }

  for (let run = 0; run < 3; run++) {
    for (const line of execFileSync(redrawtime).toString().trim().split('\n')) console.log(line.replace(/^redraw/, 'native'));
    const { page } = await openPage(browser, 800, 600);
    const lines = [];
    page.on('console', (message) => { if (message.text().startsWith('redraw ')) lines.push(message.text()); });
    await page.goto(`${bench.url}redrawtime.html`);
    await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 120000 });
    for (const line of lines) console.log(line.replace(/^redraw/, 'page'));
    await page.close();
  }

  for (const program of programs) {
    const { page } = await openPage(browser, 1280, 960);
    // Every timer and animation frame callback of the page, counted as it runs.
    await page.evaluateOnNewDocument(() => {
      window.wakes = 0;
      const timer = window.setTimeout.bind(window), frame = window.requestAnimationFrame.bind(window);
      window.setTimeout = (callback, ...rest) => timer((...a) => { window.wakes++; callback(...a); }, ...rest);
      window.requestAnimationFrame = (callback) => frame((t) => { window.wakes++; callback(t); });
    });
    await page.goto(`${site.url}${program}.html`);
    await page.waitForFunction(() => Module.funcplotFrames >= 1, { timeout: 10000 });
    await page.keyboard.type('sin(x)/x');
    await page.keyboard.press('Enter');
    await sleep(2000);
    const pid = browser.process().pid;
    const before = treeCpuSeconds(pid);
    const wakesBefore = await page.evaluate(() => window.wakes);
    await sleep(10000);
    const used = treeCpuSeconds(pid) - before;
    console.log(`wakes ${program} ${await page.evaluate(() => window.wakes) - wakesBefore}`);
    console.log(`idle ${program} ${(used * 10).toFixed(2)}`);
    await page.close();
  }
} finally {
  await close();
  for (const s of [site, bench, peerSite, gzipped.site, gzipped.peer]) await s.close();
}
