// engines.mjs - the page test's three browser engines behind one small
// interface: Debian's Chromium (puppeteer-core over CDP), Firefox ESR
// (puppeteer-core over WebDriver BiDi) and WebKitGTK's MiniBrowser (its
// WebKitWebDriver over plain WebDriver HTTP, on the X display it is given,
// as under xvfb-run).  None is downloaded.
//
// A page: goto(url), evaluate(fn, ...args), waitFor(fn, ms), move(x, y),
// down(), up(), wheel(deltaY), type(text), press(key, modifier), click(selector),
// viewport(), close(), and errors (console errors and uncaught exceptions;
// for WebKit those the page reported to window.onerror).  Chromium's page
// is also there as .page, for the steps only it can take (touch, soft
// keyboard).  The drivers' own habits are met here:
//  - Firefox takes pointer positions in whole CSS pixels only, and none
//    outside the viewport: positions are whole pixels for all, and a move
//    past an edge goes to the edge's last pixel (the program's ranges clamp
//    there as they do past it).
//  - WebKit keeps the pointer's place from one page to the next: the
//    actions are reset after each navigation.  It drops Shift from keys
//    typed while a button is held: such keys are typed with Shift held
//    explicitly.  It treats a wheel action's delta as a running total: each
//    wheel is sent as the total so far.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { chromiumPath, launch, openPage } from './browser.mjs';

export const firefoxPath = process.env.FIREFOX || '/usr/bin/firefox-esr';
export const webkitDriverPath = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const miniBrowserPath = process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// What is missing to run an engine, or null.
export function engineMissing(engine) {
  const need = { chromium: [chromiumPath], firefox: [firefoxPath], webkit: [webkitDriverPath, miniBrowserPath] }[engine];
  if (!need) return `no engine ${engine}`;
  for (const file of need) if (!fs.existsSync(file)) return `${file} is missing`;
  if (engine === 'webkit' && !process.env.DISPLAY) return 'no X display for WebKit (run under xvfb-run)';
  return null;
}

const clampTo = (value, size) => Math.min(Math.max(Math.floor(value), 0), size - 1);

// A puppeteer page as the common page.
function puppeteerPage(page, errors) {
  let size = page.viewport();
  return {
    page, errors,
    goto: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    waitFor: (fn, ms) => page.waitForFunction(fn, { timeout: ms }),
    move: (x, y) => page.mouse.move(clampTo(x, size.width), clampTo(y, size.height)),
    down: () => page.mouse.down(),
    up: () => page.mouse.up(),
    wheel: (deltaY) => page.mouse.wheel({ deltaY }),
    type: (text) => page.keyboard.type(text, { delay: 10 }),
    async press(key, modifier) {
      if (modifier) await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      if (modifier) await page.keyboard.up(modifier);
    },
    click: (selector) => Promise.all([page.waitForNavigation(), page.click(selector)]),
    viewport: () => size,
    async setViewport(width, height) { await page.setViewport({ width, height }); size = page.viewport(); },
    close: () => page.close(),
  };
}

async function puppeteerEngine(engine) {
  if (engine === 'chromium') {
    const { browser, close } = await launch();
    return {
      async newPage(width, height) {
        const { page, errors } = await openPage(browser, width, height);
        return puppeteerPage(page, errors);
      },
      close,
    };
  }
  const puppeteer = (await import('puppeteer-core')).default;
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath, headless: true });
  return {
    async newPage(width, height) {
      const page = await browser.newPage();
      await page.setViewport({ width, height });
      const errors = [];
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      page.on('pageerror', (error) => errors.push(String(error)));
      return puppeteerPage(page, errors);
    },
    close: () => browser.close(),
  };
}

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// WebDriver's key values for the keys the sessions name (KeyboardEvent.key).
const webDriverKeys = {
  Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Delete: '\uE017', Home: '\uE011', End: '\uE010',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Alt: '\uE00A', Shift: '\uE008',
  Control: '\uE009', Tab: '\uE004', PageUp: '\uE00E', PageDown: '\uE00F', Insert: '\uE016',
};
const shifted = new Set('~!@#$%^&*()_+{}|:"<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ');

async function webkitEngine() {
  const port = await freePort();
  const driver = spawn(webkitDriverPath, [`--port=${port}`], { stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const response = await fetch(base + where, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${where}: ${answer.value?.message || response.status}`);
    return answer.value;
  };
  for (let i = 0; ; i++) {
    try {
      await call('GET', '/status');
      break;
    } catch (e) {
      if (i === 100) throw e;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const sessions = [];
  return {
    async newPage(width, height) {
      const { sessionId } = await call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: miniBrowserPath, args: ['--automation'] } } },
      });
      sessions.push(sessionId);
      const at = `/session/${sessionId}`;
      const run = (fn, args) => call('POST', `${at}/execute/sync`, { script: `return (${fn}).apply(null, arguments)`, args: args || [] });
      // Promises are waited for through the asynchronous script's callback.
      const evaluate = (fn, ...args) => call('POST', `${at}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
                 Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
                   .then((v) => done({ v }), (e) => done({ e: String(e) }));`,
        args,
      }).then((r) => { if (r.e) throw new Error(r.e); return r.v; });
      let size = { width, height }, buttons = 0, wheelTotal = 0;
      const act = (actions) => call('POST', `${at}/actions`, { actions });
      const pointer = (actions) => act([{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }]);
      const keys = (values) => act([{ type: 'key', id: 'keyboard', actions: values }]);
      const fit = async () => {
        // The window made so that the page's viewport is width x height.
        for (let i = 0; i < 3; i++) {
          const [w, h] = await run(() => [innerWidth, innerHeight]);
          if (w === width && h === height) return;
          const rect = await call('GET', `${at}/window/rect`);
          await call('POST', `${at}/window/rect`, { width: rect.width + width - w, height: rect.height + height - h });
        }
      };
      const errors = [];
      const page = {
        errors,
        async goto(url) {
          await call('POST', `${at}/url`, { url });
          await call('DELETE', `${at}/actions`);
          buttons = 0;
          wheelTotal = 0;
          await run(() => {
            window.funcplotErrors = [];
            window.addEventListener('error', (e) => window.funcplotErrors.push(String(e.message)));
          });
          await fit();
        },
        evaluate,
        async waitFor(fn, ms) {
          const deadline = Date.now() + ms;
          for (;;) {
            let value = null;
            try { value = await evaluate(fn); } catch { /* the page is changing */ }
            if (value) return value;
            if (Date.now() > deadline) throw new Error(`waited ${ms} ms for ${fn}`);
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        },
        move: (x, y) => pointer([{ type: 'pointerMove', x: clampTo(x, size.width), y: clampTo(y, size.height), origin: 'viewport', duration: 0 }]),
        down: () => { buttons = 1; return pointer([{ type: 'pointerDown', button: 0 }]); },
        up: () => { buttons = 0; return pointer([{ type: 'pointerUp', button: 0 }]); },
        wheel(deltaY) {
          wheelTotal += deltaY;
          return act([{ type: 'wheel', id: 'wheel', actions: [{ type: 'scroll', x: Math.floor(size.width / 2), y: Math.floor(size.height / 2), deltaX: 0, deltaY: wheelTotal, origin: 'viewport', duration: 0 }] }]);
        },
        async type(text) {
          for (const c of text) {
            const shift = buttons && shifted.has(c);
            await keys([...(shift ? [{ type: 'keyDown', value: webDriverKeys.Shift }] : []),
                        { type: 'keyDown', value: c }, { type: 'keyUp', value: c },
                        ...(shift ? [{ type: 'keyUp', value: webDriverKeys.Shift }] : [])]);
            await new Promise((resolve) => setTimeout(resolve, 10));
          }
        },
        press(key, modifier) {
          const value = webDriverKeys[key] || key;
          const mod = modifier ? webDriverKeys[modifier] : null;
          return keys([...(mod ? [{ type: 'keyDown', value: mod }] : []), { type: 'keyDown', value }, { type: 'keyUp', value },
                       ...(mod ? [{ type: 'keyUp', value: mod }] : [])]);
        },
        async click(selector) {
          const [x, y] = await run((s) => {
            const r = document.querySelector(s).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
          }, [selector]);
          await page.move(x, y);
          await pointer([{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
          await page.waitFor(() => document.readyState === 'complete' && window.funcplotErrors === undefined, 10000);
          await call('DELETE', `${at}/actions`);
          await run(() => {
            window.funcplotErrors = [];
            window.addEventListener('error', (e) => window.funcplotErrors.push(String(e.message)));
          });
        },
        viewport: () => size,
        async setViewport(w, h) { size = { width: w, height: h }; width = w; height = h; await fit(); },
        async close() {
          try { errors.push(...await run(() => window.funcplotErrors || [])); } catch { /* gone */ }
          await call('DELETE', at);
          sessions.splice(sessions.indexOf(sessionId), 1);
        },
      };
      return page;
    },
    async close() {
      for (const id of sessions) await call('DELETE', `/session/${id}`).catch(() => {});
      driver.kill();
    },
  };
}

// The engine's browser started: { newPage(width, height), close() }.
export function openEngine(engine) {
  return engine === 'webkit' ? webkitEngine() : puppeteerEngine(engine);
}
