// What the browser tests share: the page served from 127.0.0.1 on a free
// port, and Debian's Chromium or Firefox ESR driven by puppeteer-core,
// fresh each run.
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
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
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

// A static server for the page folder on a port the system picks. Any
// origin may fetch its files, as a sandboxed frame's requests come from
// none. extra: other pages by path, { '/host.html': html }.
export async function servePage(dir = pageDir, extra = {}) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const cors = { 'Access-Control-Allow-Origin': '*' };
    if (extra[path] !== undefined) {
      response.writeHead(200, { 'Content-Type': types['.html'], ...cors });
      response.end(extra[path]);
      return;
    }
    const file = normalize(join(dir, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(dir) || !statSync(file).isFile()) throw new Error();
      response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', ...cors });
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

const executables = {
  chromium: process.env.PELORA_CHROMIUM ?? '/usr/bin/chromium',
  firefox: process.env.PELORA_FIREFOX ?? '/usr/bin/firefox-esr',
};

// The browsers the tests run in: both where both are installed; a missing
// one is said, not passed over in silence.
export const browserKinds = Object.keys(executables).filter((kind) => {
  if (existsSync(executables[kind])) return true;
  console.log(`# ${kind} is not installed at ${executables[kind]}: its tests do not run`);
  return false;
});

export async function launchBrowser(kind = 'chromium') {
  if (kind === 'firefox') {
    // Firefox through WebDriver BiDi: no Chrome DevTools sessions there.
    const browser = await puppeteer.launch({
      product: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: executables.firefox,
      headless: true,
    });
    return { browser, kind, close: () => browser.close() };
  }
  const profile = mkdtempSync(join(tmpdir(), 'pelora-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: executables.chromium,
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
    kind,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A tab on the page that records console errors and failed requests, and
// believes it has the focus (headless Chromium's tabs otherwise never get
// it; Firefox's have it). beforeLoad(page) runs before the page is loaded,
// e.g. to take something from the browser with evaluateOnNewDocument.
// viewport as puppeteer's setViewport takes it.
export async function openGame(browser, url, { beforeLoad, viewport = { width: 800, height: 600 } } = {}) {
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
  let session = null;
  if (!(await browser.version()).startsWith('firefox')) {
    session = await page.createCDPSession();
    await session.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  }
  await page.setViewport(viewport);
  await page.goto(url);
  return { page, problems, session };
}

// Page coordinates of the middle of back-buffer pixel (x, y), in the page
// or frame the game is in, as the page's own layout places it.
export async function pagePoint(frame, x, y) {
  return frame.evaluate((x, y) => {
    const { ratio, fit } = Module.peloraPage.layout();
    const r = document.getElementById('stage').getBoundingClientRect();
    return {
      x: r.left + (fit.left + (x + 0.5) * fit.width / 640) / ratio,
      y: r.top + (fit.top + (y + 0.5) * fit.height / 480) / ratio,
    };
  }, x, y);
}

// Frames shown so far, as the page counts them.
export const framesShown = (page) => page.evaluate(() => Module.pelora.frames);

export async function waitForFrames(page, count, timeout = 20000) {
  await page.waitForFunction((n) => window.Module?.pelora?.frames >= n, { timeout, polling: 10 }, count);
}

// Pointer events dispatched by the page itself, so that those of one entry
// all fall between the same two steps of the game: entry i goes once
// plan[i].frame steps have run since the call. Each event is
// [type, x, y, button, buttons], type as a mouse event's ('mousedown',
// 'mousemove', 'mouseup'), x and y in back-buffer pixels. pointerType is
// 'mouse', 'touch' or 'pen'. Resolves when the last has gone.
export async function dispatchMouse(page, plan, pointerType = 'mouse') {
  await page.evaluate((plan, pointerType) => new Promise((resolve) => {
    const canvas = document.getElementById('canvas');
    const start = Module.pelora.frames;
    let next = 0;
    function tick() {
      const { ratio, fit } = Module.peloraPage.layout();
      const r = document.getElementById('stage').getBoundingClientRect();
      while (next < plan.length && Module.pelora.frames >= start + plan[next].frame) {
        for (const [type, x, y, button, buttons] of plan[next].events) {
          // Pointer events go to the element under the pointer, then bubble.
          canvas.dispatchEvent(new PointerEvent(type.replace('mouse', 'pointer'), {
            bubbles: true, cancelable: true, composed: true, pointerId: 1, isPrimary: true, pointerType,
            clientX: r.left + (fit.left + (x + 0.5) * fit.width / 640) / ratio,
            clientY: r.top + (fit.top + (y + 0.5) * fit.height / 480) / ratio,
            button: type === 'mousemove' ? -1 : button, buttons,
          }));
        }
        next++;
      }
      if (next < plan.length) requestAnimationFrame(tick); else resolve();
    }
    tick();
  }), plan, pointerType);
}

// A left click whose press and release go between the same two steps.
export const quickClick = (x, y) => [['mousedown', x, y, 0, 1], ['mouseup', x, y, 0, 0]];
