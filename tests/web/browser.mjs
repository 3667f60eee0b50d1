// browser.mjs - what the page tests and the performance figures share: the
// site served on the loopback interface, Debian's Chromium started headless
// through puppeteer-core (no browser of its own, no network), and a page
// opened with its console watched.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// What is missing to drive a page, or null: Debian's Chromium (unless
// another engine is driven) and the puppeteer-core of package.json beside
// this file (npm ci here).
export async function missing(engine = 'chromium') {
  if (engine === 'chromium' && !fs.existsSync(chromiumPath)) return `${chromiumPath} is missing (Debian's chromium package)`;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch {
    return `puppeteer-core is not installed (npm ci --prefix ${path.dirname(new URL(import.meta.url).pathname)})`;
  }
  return null;
}
let puppeteer = null;

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.dat': 'application/octet-stream', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of a folder on 127.0.0.1 at a free port.  The returned
// `served` lists each request's path with the bytes sent, `replace` maps a
// path to the body sent in its file's place, and while `hold` is set every
// request is taken and never answered.  With gzip the bodies are sent
// compressed, as a server that compresses would.
export async function serve(folder, { gzip = false } = {}) {
  const served = [], replace = new Map(), held = [];
  const control = { served, replace, hold: false };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (control.hold) {
      held.push(response);
      return;
    }
    const file = path.join(folder, path.normalize(name === '/' ? '/index.html' : name));
    const body = replace.get(name) ?? (file.startsWith(folder) && fs.existsSync(file) && fs.statSync(file).isFile()
      ? fs.readFileSync(file) : null);
    if (body === null) {
      response.writeHead(404);
      response.end();
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
    const sent = gzip ? zlib.gzipSync(body, { level: 9 }) : Buffer.from(body);
    if (gzip) headers['Content-Encoding'] = 'gzip';
    served.push({ name, bytes: sent.length });
    response.writeHead(200, headers);
    response.end(sent);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const close = () => {
    for (const response of held) response.destroy();
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  return { server, url: `http://127.0.0.1:${server.address().port}/`, control, close };
}

// Chromium headless with a fresh profile; no sandbox only as root, where
// Chromium refuses to start with one.
export async function launch() {
  if (!puppeteer) puppeteer = (await import('puppeteer-core')).default;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'funcplot-chromium-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath, headless: true, args });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A page whose console errors and uncaught exceptions are collected.
export async function openPage(browser, width, height) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
  return { page, errors };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A phone or tablet of puppeteer's list ("Pixel 5", "iPad", ...), its last
// word "landscape" to turn it.
export async function emulate(page, words) {
  const { KnownDevices } = await import('puppeteer-core');
  const landscape = words[words.length - 1] === 'landscape';
  const name = (landscape ? words.slice(0, -1) : words).join(' ');
  const device = KnownDevices[name];
  if (!device) throw new Error(`no device ${name}`);
  await page.emulate(device);
  if (landscape) {
    const v = device.viewport;
    await page.setViewport({ ...v, width: v.height, height: v.width, isLandscape: true });
  }
}
