// What the browser tests share: the page served from 127.0.0.1 on a free
// port, and Debian's Chromium driven by puppeteer-core, fresh each run.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

export const pageDir = process.env.PELORA_PAGE ?? new URL('../../web-out', import.meta.url).pathname;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};

// A static server for the page folder on a port the system picks.
export async function servePage(dir = pageDir) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = normalize(join(dir, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(dir) || !statSync(file).isFile()) throw new Error();
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      response.end(readFileSync(file));
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  // The browser's kept-alive connections would hold the server open.
  const close = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return { url, close };
}

// Runs body(url) with the page served on an origin of its own, so with
// storage and locks of its own; the server goes even when body fails.
export async function onFreshSite(body) {
  const site = await servePage();
  try {
    await body(site.url);
  } finally {
    await site.close();
  }
}

export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'pelora-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.PELORA_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--window-size=800,600',
    ],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A tab on the page that records console errors and failed requests, and
// believes it has the focus (headless tabs otherwise never get it).
// beforeLoad(page) runs before the page is loaded, e.g. to take something
// from the browser with evaluateOnNewDocument.
export async function openGame(browser, url, { beforeLoad } = {}) {
  const page = await browser.newPage();
  if (beforeLoad) await beforeLoad(page);
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  const session = await page.createCDPSession();
  await session.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page.setViewport({ width: 800, height: 600 });
  await page.goto(url);
  return { page, problems, session };
}

// Frames shown so far, as the page counts them.
export const framesShown = (page) => page.evaluate(() => Module.pelora.frames);

export async function waitForFrames(page, count, timeout = 20000) {
  await page.waitForFunction((n) => window.Module?.pelora?.frames >= n, { timeout, polling: 10 }, count);
}

// Mouse events dispatched by the page itself, so that those of one entry
// all fall between the same two steps of the game: entry i goes once
// plan[i].frame steps have run since the call. Each event is
// [type, x, y, button, buttons], x and y in canvas pixels. Resolves when
// the last has gone.
export async function dispatchMouse(page, plan) {
  await page.evaluate((plan) => new Promise((resolve) => {
    const canvas = document.getElementById('canvas');
    const start = Module.pelora.frames;
    let next = 0;
    function tick() {
      const r = canvas.getBoundingClientRect();
      while (next < plan.length && Module.pelora.frames >= start + plan[next].frame) {
        for (const [type, x, y, button, buttons] of plan[next].events) {
          canvas.dispatchEvent(new MouseEvent(type, {
            bubbles: true, cancelable: true, clientX: r.left + x, clientY: r.top + y, button, buttons,
          }));
        }
        next++;
      }
      if (next < plan.length) requestAnimationFrame(tick); else resolve();
    }
    tick();
  }), plan);
}

// A left click whose press and release go between the same two steps.
export const quickClick = (x, y) => [['mousedown', x, y, 0, 1], ['mouseup', x, y, 0, 0]];
