// web_test.mjs - a program's page in headless Chromium: it loads without a
// console error and shows its first frame; each session of the program
// (sessions/PROGRAM-*.session) leaves on the canvas exactly the pixels of
// the headless backend's rendering of the same session (sessionshot); Esc,
// or a session that ends the program, makes the page say that it ended,
// and its Start again starts the program anew.  Alt+Enter in a session
// must take the page into full screen or out of it.  A session may run on
// an emulated phone or tablet (device), with a finger for the pointer
// (touch), typing through the page's text field as a soft keyboard does
// (softtype: key code 229 and inserted text), from a link (#f=) whose
// address must follow the formula shown (address), or paste into the text
// field.  The engine is Chromium, Firefox or WebKit (engines.mjs); the
// phone and tablet sessions are Chromium's alone, as only it emulates
// touch.
//
//   node web_test.mjs PROGRAM SITE SESSIONSHOT SESSIONS WORK [chromium|firefox|webkit]
//
// Exit status 0: passed; 1: failed; 77: skipped (no such browser or no
// puppeteer-core).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { emulate, missing, serve, sleep } from './browser.mjs';
import { engineMissing, openEngine } from './engines.mjs';

const [program, ...folders] = process.argv.slice(2);
const engine = folders.length === 5 ? folders.pop() : 'chromium';
const [site, sessionshot, sessions, work] = folders.map((f) => path.resolve(f));
if (folders.length !== 4) {
  console.error('usage: node web_test.mjs PROGRAM SITE SESSIONSHOT SESSIONS WORK [chromium|firefox|webkit]');
  process.exit(2);
}
const lack = engineMissing(engine) || (engine !== 'webkit' ? await missing(engine) : null);
if (lack) {
  console.log(`${program} page in ${engine}: skipped: ${lack}`);
  process.exit(77);
}
fs.mkdirSync(work, { recursive: true });

const settleMs = 60;          // after each step: the program has taken it in
const matchTimeoutMs = 5000;  // the canvas must match within this
let failures = 0;
const fail = (text) => { console.log(`FAIL ${text}`); failures++; };

function readSession(file) {
  return fs.readFileSync(file, 'utf8').split('\n').map((l) => l.trim())
    .filter((l) => l && !l.startsWith('#')).map((l) => {
      const [verb, ...rest] = l.split(' ');
      return { verb, rest, text: l.slice(verb.length + 1) };
    });
}

const canvasBox = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  const c = document.getElementById('screen');
  return { left: r.left, top: r.top, width: r.width, height: r.height, pixelsWide: c.width, pixelsHigh: c.height };
});
// The whole CSS pixel at the middle of screen pixel (x, y)'s block on the
// page (Firefox takes whole pixels only).
const toPage = (box, x, y) => [Math.floor(box.left + (x + 0.5) * box.width / box.pixelsWide),
                               Math.floor(box.top + (y + 0.5) * box.height / box.pixelsHigh)];

// Where a finger must touch for screen pixel (x, y): touches land on whole
// CSS pixels, and below scale 1 not every screen pixel has one.  The
// page's mapping: device pixel floor(u * ratio) of the canvas's device
// pixels (place and size rounded) through displayToScreen.
async function touchPoint(page, box, x, y) {
  const ratio = await page.evaluate(() => devicePixelRatio);
  const reach = (target, start, length, size) => {
    const origin = Math.round(start * ratio), extent = Math.round(length * ratio);
    const guess = Math.floor(start + target * length / size);
    for (let u = guess - 2; u <= guess + 3; u++) {
      if (Math.floor((2 * (Math.floor(u * ratio) - origin) + 1) * size / (2 * extent)) === target) return u;
    }
    throw new Error(`screen pixel ${target} cannot be touched at this scale (canvas from ${start} for ${length}, ratio ${ratio}): choose a neighbour`);
  };
  return [reach(x, box.left, box.width, box.pixelsWide), reach(y, box.top, box.height, box.pixelsHigh)];
}

// The canvas's drawing buffer, RGBA bytes, carried as base64 (an array of
// numbers takes seconds over WebDriver).
const canvasPixels = async (page) => Buffer.from(await page.evaluate(() => {
  const c = document.getElementById('screen');
  const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}), 'base64');

// The step's text as the page types it (softtype) and the finger's state.
async function run(p, steps) {
  let touch = false, finger = null, at = [0, 0];
  const page = p.page;   // Chromium's, for the steps only it takes
  let cdp = null;
  for (const step of steps) {
    switch (step.verb) {
      case 'touch': touch = true; break;
      case 'device': case 'link': case 'prompt': break;
      case 'softtype': {
        await page.tap('#keyboard');
        if (!await page.evaluate(() => document.activeElement === document.getElementById('typing'))) {
          fail('the keyboard key does not focus the text field');
        }
        cdp ??= await page.createCDPSession();
        for (const c of step.text) {
          await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Unidentified', windowsVirtualKeyCode: 229 });
          await cdp.send('Input.insertText', { text: c });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229 });
          await sleep(10);
        }
        if (await page.$eval('#typing', (f) => f.value) !== '') fail('the text field keeps text of its own');
        await sleep(settleMs);
        break;
      }
      case 'paste': {
        // The whole text in the field in one input event, as a paste puts it.
        await p.evaluate((text) => {
          const field = document.getElementById('typing');
          field.focus();
          field.value = text;
          field.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', data: text }));
        }, step.text);
        if (await p.evaluate(() => document.getElementById('typing').value) !== '') fail('the text field keeps text of its own');
        await sleep(settleMs);
        break;
      }
      case 'button': {
        await page.tap(`#keys button[data-keys="${step.text}"]`);
        await sleep(settleMs);
        break;
      }
      case 'pinch': {
        // The first finger on the pointer's place, the second beside it moved
        // away (or nearer) by 1.3 per notch in small steps; the page counts
        // 1.25 as one.
        const [cx, cy] = await touchPoint(page, await canvasBox(page), ...at);
        const side = cx > page.viewport().width / 2 ? -1 : 1;
        const notches = Number(step.rest[0]);
        const wide = 40 * Math.pow(1.3, Math.abs(notches));
        const [from, to] = notches > 0 ? [40, wide] : [wide, 40];
        const one = await page.touchscreen.touchStart(cx, cy);
        await sleep(20);
        const two = await page.touchscreen.touchStart(cx + side * from, cy);
        const count = 16 * Math.abs(notches);
        for (let i = 1; i <= count; i++) {
          await two.move(cx + side * from * Math.pow(to / from, i / count), cy);
          await sleep(5);
        }
        await two.end();
        await one.end();
        await sleep(settleMs);
        break;
      }
      case 'hash': {
        await p.evaluate((t) => { location.hash = '#f=' + encodeURIComponent(t); }, step.text);
        await sleep(settleMs);
        break;
      }
      case 'clipboard': {
        // A paste event on the canvas with the text as its clipboard's (not
        // every engine lets a script build a ClipboardEvent's data).
        await p.evaluate((t) => {
          const e = new Event('paste', { bubbles: true, cancelable: true });
          Object.defineProperty(e, 'clipboardData', { value: { getData: () => t } });
          document.getElementById('screen').dispatchEvent(e);
        }, step.text);
        await sleep(settleMs);
        break;
      }
      case 'address': {
        const got = await p.evaluate(() => decodeURIComponent(location.hash));
        if (got !== `#f=${step.text}`) fail(`the address holds ${got}, not #f=${step.text}`);
        break;
      }
      case 'type': await p.type(step.text); await sleep(settleMs); break;
      case 'key': {
        const [modifier, key] = step.rest[0].includes('+') ? step.rest[0].split('+') : [null, step.rest[0]];
        const fullBefore = await p.evaluate(() => !!document.fullscreenElement);
        await p.press(key, modifier);
        await sleep(settleMs);
        // Alt+Enter is the page's: full screen and back, the program sees nothing.
        if (modifier === 'Alt' && key === 'Enter' && fullBefore === await p.evaluate(() => !!document.fullscreenElement)) {
          fail(`Alt+Enter did not ${fullBefore ? 'leave' : 'enter'} full screen`);
        }
        break;
      }
      case 'wait': await sleep(Number(step.rest[0])); break;
      case 'move': {
        const box = await canvasBox(p);
        at = step.rest.map(Number);
        if (!touch) await p.move(...toPage(box, ...at));
        else if (finger) await finger.move(...await touchPoint(page, box, ...at));
        await sleep(settleMs);
        break;
      }
      case 'moves': {
        const [count, x1, y1, x2, y2] = step.rest.map(Number);
        const box = await canvasBox(p);
        for (let i = 0; i < count; i++) {
          at = i % 2 ? [x2, y2] : [x1, y1];
          if (!touch) await p.move(...toPage(box, ...at));
          else if (finger) await finger.move(...await touchPoint(page, box, ...at));
          await sleep(5);
        }
        await sleep(settleMs);
        break;
      }
      case 'wheel': {
        // Each notch as a smooth wheel gives it, in two parts; deltaY < 0 is away from the user.
        const notches = Number(step.rest[0]);
        for (let i = 0; i < Math.abs(notches); i++) {
          for (const part of [60, 40]) await p.wheel(notches > 0 ? -part : part);
        }
        await sleep(settleMs);
        break;
      }
      case 'down':
        if (touch) finger = await page.touchscreen.touchStart(...await touchPoint(page, await canvasBox(page), ...at));
        else await p.down();
        await sleep(settleMs);
        break;
      case 'tap':
        if (touch) await (await page.touchscreen.touchStart(...await touchPoint(page, await canvasBox(page), ...at))).end();
        else { await p.down(); await p.up(); }
        await sleep(settleMs);
        break;
      case 'up':
        if (touch) { await finger?.end(); finger = null; }
        else await p.up();
        await sleep(settleMs);
        break;
      case 'viewport': break;
      default: throw new Error(`unknown session step ${step.verb}`);
    }
  }
}

async function endedText(page, timeoutMs) {
  try {
    await page.waitFor(() => !document.getElementById('ended').hidden, timeoutMs);
  } catch {
    return null;
  }
  return page.evaluate(() => document.getElementById('message').textContent);
}

async function savePng(page, file) {
  const data = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(data.split(',')[1], 'base64'));
}

const { server, url, close: stopServer } = await serve(site);
const browser = await openEngine(engine);
try {
  const files = fs.readdirSync(sessions).filter((f) => f.startsWith(`${program}-`) && f.endsWith('.session')).sort();
  if (files.length === 0) fail(`no sessions for ${program} in ${sessions}`);
  for (const file of files) {
    const name = file.replace(/\.session$/, '');
    const failuresBefore = failures;
    const steps = readSession(path.join(sessions, file));
    const viewport = steps.find((s) => s.verb === 'viewport')?.rest.map(Number) || [1280, 960];
    const device = steps.find((s) => s.verb === 'device');
    const link = steps.find((s) => s.verb === 'link');
    if (device && engine !== 'chromium') continue;

    // The reference: the same session on the headless backend.
    const reference = path.join(work, `${name}-headless`);
    let ends = false;
    try {
      execFileSync(sessionshot, [path.join(sessions, file), reference], { cwd: site, stdio: ['ignore', 'inherit', 'pipe'] });
    } catch (e) {
      if (e.status !== 3) throw e;
      ends = true;
    }

    const page = await browser.newPage(...viewport);
    if (device) await emulate(page.page, device.rest);
    await page.goto(`${url}${program}.html${link ? `#f=${encodeURIComponent(link.text)}` : ''}`);
    try {
      await page.waitFor(() => Module.funcplotFrames >= 1, 5000);
    } catch {
      fail(`${name}: no first frame`);
      await page.close();
      continue;
    }
    const box = await canvasBox(page);
    if (!device && (box.width / box.height !== 4 / 3 || box.width % 640 !== 0)) fail(`${name}: canvas shown at ${box.width}x${box.height}`);
    await run(page, steps);

    if (ends) {
      const text = await endedText(page, 3000);
      if (!text || !text.includes(`${program} has ended`)) fail(`${name}: the page does not say that ${program} ended (${text})`);
    } else {
      const expected = fs.readFileSync(`${reference}.rgba`);
      let differing = -1, first = '';
      const deadline = Date.now() + matchTimeoutMs;
      do {
        const got = await canvasPixels(page);
        differing = 0;
        if (got.length !== expected.length) {
          differing = Math.abs(got.length - expected.length);
          first = `canvas of ${got.length / 4} pixels, reference ${expected.length / 4}`;
        } else {
          for (let i = 0; i < got.length; i += 4) {
            if (got[i] !== expected[i] || got[i + 1] !== expected[i + 1] || got[i + 2] !== expected[i + 2] || got[i + 3] !== expected[i + 3]) {
              if (!differing) first = `first at (${(i / 4) % box.pixelsWide}, ${Math.floor(i / 4 / box.pixelsWide)})`;
              differing++;
            }
          }
        }
        if (differing) await sleep(100);
      } while (differing && Date.now() < deadline);
      if (differing) {
        await savePng(page, path.join(work, `${name}-page.png`));
        fail(`${name}: ${differing} pixels differ from the headless rendering, ${first} (${name}-page.png, ${name}-headless.png in ${work})`);
      }
      // Esc ends the program from the event loop; a session that ends at
      // the formula line (prompt) draws an empty line first.
      if (steps.some((s) => s.verb === 'prompt')) {
        await page.press('End');
        for (let i = 0; i < 60; i++) await page.press('Backspace');
        await page.press('Enter');
        await sleep(settleMs);
      }
      await page.press('Escape');
      const text = await endedText(page, 3000);
      if (!text || !text.includes(`${program} has ended`)) fail(`${name}: after Esc the page does not say that ${program} ended (${text})`);
    }
    // Start again: the program from its start, its first frame.
    if (await page.evaluate(() => !document.getElementById('ended').hidden)) {
      await page.click('#restart');
      try {
        await page.waitFor(() => Module.funcplotFrames >= 1 && document.getElementById('ended').hidden, 5000);
      } catch {
        fail(`${name}: Start again shows no first frame`);
      }
    }
    await page.close();
    if (page.errors.length) fail(`${name}: console errors: ${page.errors.join(' | ')}`);
    console.log(`${name} in ${engine}: ${failures > failuresBefore ? 'failed' : 'ok'}`);
  }
} finally {
  await browser.close();
  await stopServer();
}
console.log(failures ? `${program} page in ${engine}: ${failures} failures` : `${program} page in ${engine}: ok`);
process.exit(failures ? 1 : 0);
