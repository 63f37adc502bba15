// What the browser tests share: the page served from 127.0.0.1 on a free
// port, and Debian's Chromium or Firefox ESR driven by puppeteer-core,
// fresh each run.
import assert from 'node:assert/strict';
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
// none. extra: other pages by path, { '/host.html': html }; port 0 for
// one the system picks.
export async function servePage(dir = pageDir, extra = {}, port = 0) {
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
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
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

// oneProcess: Chromium keeps frames of other sites in their page's process.
export async function launchBrowser(kind = 'chromium', { oneProcess = false } = {}) {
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
      ...(oneProcess ? ['--disable-site-isolation-trials', '--disable-features=IsolateOrigins,site-per-process'] : []),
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
// or frame the game is in, by where the canvas is.
export async function pagePoint(frame, x, y) {
  return frame.evaluate((x, y) => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.left + (x + 0.5) * r.width / 640, y: r.top + (y + 0.5) * r.height / 480 };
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
      const r = canvas.getBoundingClientRect();
      while (next < plan.length && Module.pelora.frames >= start + plan[next].frame) {
        for (const [type, x, y, button, buttons] of plan[next].events) {
          // Pointer events go to the element under the pointer, then bubble.
          canvas.dispatchEvent(new PointerEvent(type.replace('mouse', 'pointer'), {
            bubbles: true, cancelable: true, composed: true, pointerId: 1, isPrimary: true, pointerType,
            clientX: r.left + (x + 0.5) * r.width / 640,
            clientY: r.top + (y + 0.5) * r.height / 480,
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

// Notes the step at which each press and each release reaches the page
// (window.pressedAt, window.releasedAt), for timing a throw from what the
// game was actually given rather than from when the test sent it.
export async function notePresses(frame) {
  await frame.evaluate(() => {
    window.pressedAt = [];
    window.releasedAt = [];
    const pressed = () => window.pressedAt.push(Module.pelora.frames);
    const released = () => window.releasedAt.push(Module.pelora.frames);
    document.addEventListener('pointerdown', pressed, true);
    document.addEventListener('pointerup', released, true);
    document.addEventListener('keydown', (event) => { if (!event.repeat) pressed(); }, true);
    document.addEventListener('keyup', released, true);
  });
}

// Sends a press or a release and gives the step at which the page heard
// of it: the browser's input can arrive after the call that sent it.
async function arrivalOf(frame, list, send) {
  const before = await frame.evaluate((list) => window[list].length, list);
  await send();
  await frame.waitForFunction((list, n) => window[list].length > n, { timeout: 20000, polling: 10 }, list, before);
  return frame.evaluate((list) => window[list].at(-1), list);
}
export const pressArrival = (frame, send) => arrivalOf(frame, 'pressedAt', send);
const releaseArrival = (frame, send) => arrivalOf(frame, 'releasedAt', send);

// Catches the fruit whose fall the press that arrived at step started
// began, leaves the catching press held and gives the step it arrived at.
// A press that arrives after step n is read by step n + 1, so the fall
// starts on step started + 2 and a press is in the band when it arrives 30
// to 36 steps after the start, and 56 steps later on each pass after
// (from height 10 by 10 a step, wrapping from past 500 to -50). The
// browser's own input takes a few frames to arrive, and on a busy machine
// now and then more than the band lasts, so a catch that arrived outside
// the band is let go and made again on the fruit's next pass.
export async function catchInBand(frame, started, { press, release }) {
  const arrivals = [];
  for (let pass = 0; pass < 4; pass++) {
    const band = started + 56 * pass;
    await waitForFrames(frame, band + 31);
    const at = await pressArrival(frame, () => press(100, 100));
    arrivals.push(at - band);
    if (at >= band + 30 && at <= band + 36) return at;
    console.log(`# the catch arrived ${at - band} steps into the pass, outside the band: made again on the next`);
    await release(100, 100);
  }
  assert.fail(`no catch arrived within the band, 30 to 36 steps into a pass: ${arrivals}`);
}

// Whole throw: the fall started, caught in the band and charged for 10
// steps, let go, then a second press drags the aim up and to the left
// during the wind-up; the landing saves the record. A release that reached
// the game near the crush (the 26th held step crushes: a release that
// arrives 27 steps after the catch) is not aimed: the test waits to see
// whether the fruit lands, and after a crush starts the next throw from the
// result screen. For a game with no record stored yet.
export async function playThrow(frame, { press, release, move }) {
  const after = async (n) => waitForFrames(frame, (await framesShown(frame)) + n);
  await notePresses(frame);
  const late = [];
  let landed = false;
  for (let attempt = 0; ; attempt++) {
    const started = await pressArrival(frame, () => press(100, 100));
    await waitForFrames(frame, started + 2);
    await release(100, 100);
    const caught = await catchInBand(frame, started, { press, release });
    // The charge counted from the catch itself, however late the page hears
    // of the wait's end.
    await waitForFrames(frame, caught + 10);
    const letGo = await releaseArrival(frame, () => release(100, 100));
    if (letGo - caught < 25) break;
    late.push(letGo - caught);
    console.log(`# the charge's release arrived ${letGo - caught} steps after the catch: thrown unaimed, or again if crushed`);
    // A landing comes within 81 wind-up steps and the flight.
    const until = (await framesShown(frame)) + 300;
    await frame.waitForFunction((n) => Module.pelora.storedRecord() !== null || Module.pelora.frames >= n,
                                { timeout: 20000, polling: 10 }, until);
    landed = await frame.evaluate(() => Module.pelora.storedRecord() !== null);
    if (landed) break;
    if (attempt === 2) assert.fail(`every charge's release arrived too late: ${late} steps after the catch`);
  }
  if (!landed) {
    await after(5);
    await press(600, 300);
    await move(300, 150);
    await after(20);
    await release(300, 150);
    await frame.waitForFunction(() => Module.pelora.storedRecord() !== null, { timeout: 20000, polling: 50 });
  }
  const record = await frame.evaluate(() => Module.pelora.storedRecord());
  return new DataView(Uint8Array.from(record).buffer).getFloat32(4, true);
}
