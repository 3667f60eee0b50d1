// browser.mjs - what the page tests and the performance figures share: the
// site served on the loopback interface, Debian's Chromium started headless
// through puppeteer-core (no browser of its own, no network), and a page
// opened with its console watched.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// What is missing to drive a page, or null: Debian's Chromium and the
// puppeteer-core of package.json beside this file (npm ci here).
export async function missing() {
  if (!fs.existsSync(chromiumPath)) return `${chromiumPath} is missing (Debian's chromium package)`;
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

// Serves the files of a folder on 127.0.0.1 at a free port.
export async function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(folder, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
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
