// The page in Debian's Chromium: what it shows, how it plays by mouse, how
// it pauses, its stored record and the one-game rule.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dispatchMouse, launchBrowser, onFreshSite, openGame, pageDir, pagePoint, playThrow, quickClick, servePage,
  waitForFrames,
} from './harness.mjs';
import { statSync } from 'node:fs';
import { assertShowsFrameOne, canvasPixels } from './shown.mjs';

let server;
let chromium;
before(async () => {
  server = await servePage();
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

test('plays a throw by mouse, shows the result and keeps the record across a reload', async () => {
  const { page, problems } = await openGame(chromium.browser, server.url);
  await waitForFrames(page, 2);
  // The bar counted the game's files to their end, and gave way to the game.
  const loaded = await page.evaluate(() => Module.peloraPage.bytesLoaded());
  const files = ['pelora.wasm', 'pelora.data'].reduce((sum, f) => sum + statSync(`${pageDir}/${f}`).size, 0);
  assert.deepEqual(loaded, { loaded: files, total: files }, 'bytes of pelora.wasm and pelora.data');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('progress').hidden,
    getComputedStyle(document.getElementById('canvas')).visibility]), [true, 'visible']);
  assertShowsFrameOne(await canvasPixels(page), null, 'first frame');
  assert.equal(await page.evaluate(() => Module.pelora.storedRecord()), null);

  // The browser's own mouse, through every event a player's makes.
  const at = async (x, y) => {
    const point = await pagePoint(page, x, y);
    await page.mouse.move(point.x, point.y);
  };
  const best = await playThrow(page, {
    press: async (x, y) => { await at(x, y); await page.mouse.down(); },
    release: async (x, y) => { await at(x, y); await page.mouse.up(); },
    move: at,
  });
  const record = await page.evaluate(() => Module.pelora.storedRecord());
  assert.ok(record && record.length === 12, 'a 12-byte record stored at the landing');
  assert.ok(best < 300 - 100, `a throw of some distance stored (best_x ${best})`);
  // The result screen: the result lines in the text colour where they stand.
  const result = await page.evaluate(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(200, 100, 240, 70).data;
    let text = 0;
    for (let i = 0; i < d.length; i += 4) text += d[i] === 64 && d[i + 1] === 64 && d[i + 2] === 64;
    return text;
  });
  assert.ok(result > 50, `result lines drawn (${result} text pixels)`);

  await page.reload();
  await waitForFrames(page, 2);
  assert.deepEqual(await page.evaluate(() => Module.pelora.storedRecord()), record);
  assertShowsFrameOne(await canvasPixels(page), record, 'first frame after the reload');
  assert.deepEqual(problems, []);
  await page.close();
});

test('the game stands still while the tab is hidden or unfocused, and goes on after', async () => {
  const { page, problems } = await openGame(chromium.browser, server.url);
  await waitForFrames(page, 5);
  // Headless tabs are never really hidden nor lose the focus: the page is
  // told so through the events a browser sends.
  const pauses = [
    ['hidden', () => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    }, () => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    }],
    ['unfocused', () => window.dispatchEvent(new FocusEvent('blur')),
      () => window.dispatchEvent(new FocusEvent('focus'))],
  ];
  for (const [what, pause, resume] of pauses) {
    await page.evaluate(pause);
    const still = await page.evaluate(() => Module.pelora.frames);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await page.evaluate(() => Module.pelora.frames), still, `no frame while ${what}`);
    await page.evaluate(resume);
    await waitForFrames(page, still + 10, 5000);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('a click whose press and release fall between two frames starts the fall and catches', async () => {
  const { page, problems } = await openGame(chromium.browser, server.url);
  await waitForFrames(page, 2);
  // Ready to Falling on the step after the first; the fruit is in the
  // catch band from the 31st step after that to the 37th.
  await dispatchMouse(page, [
    { frame: 0, events: quickClick(100, 100) },
    { frame: 33, events: quickClick(100, 100) },
  ]);
  // Caught and let go at once: no power, a short wind-up and fall, then the
  // landing stores the record.
  await page.waitForFunction(() => Module.pelora.storedRecord() !== null, { timeout: 20000, polling: 50 });
  assert.deepEqual(problems, []);
  await page.close();
});

// The one game per browser, by the lock where the browser has one, and by
// asking the other tabs where it does not (plain http on another host).
const withoutLocks = (page) => page.evaluateOnNewDocument(() => { delete Navigator.prototype.locks; });
for (const [how, beforeLoad] of [['with navigator.locks', undefined], ['without navigator.locks', withoutLocks]]) {
  // Each on an origin of its own: no tab of another test counts.
  test(`a second tab refuses and says so on its page, ${how}`, () => onFreshSite(async (url) => {
    const first = await openGame(chromium.browser, url, { beforeLoad });
    await waitForFrames(first.page, 2);
    assert.equal(await first.page.evaluate(() => 'locks' in navigator), !beforeLoad);
    const second = await openGame(chromium.browser, url, { beforeLoad });
    await second.page.waitForFunction(() => document.body.classList.contains('refused'), { timeout: 10000 });
    const said = await second.page.$eval('#status', (e) => e.textContent);
    assert.match(said, /already running in another tab/);
    assert.equal(await second.page.evaluate(() => Module.pelora.frames), 0);
    // The first goes on once it is the tab in front again (a tab behind
    // another is hidden, and a hidden game stands still).
    await first.page.bringToFront();
    const before = await first.page.evaluate(() => Module.pelora.frames);
    await waitForFrames(first.page, before + 10, 5000);
    // A reloaded tab gets its game back; once it is closed, another tab plays.
    await first.page.reload();
    await waitForFrames(first.page, 2);
    await first.page.close();
    await second.page.reload();
    await waitForFrames(second.page, 2);
    assert.deepEqual(first.problems, []);
    assert.deepEqual(second.problems, []);
    await second.page.close();
  }));

  test(`of two tabs opened at once one plays, ${how}`, () => onFreshSite(async (url) => {
    const tabs = await Promise.all([0, 1].map(() => openGame(chromium.browser, url, { beforeLoad })));
    const owns = await Promise.all(tabs.map(async ({ page }) => {
      await page.waitForFunction(() => Module.pelora.ownsGame || document.body.classList.contains('refused'),
        { timeout: 10000 });
      return page.evaluate(() => Module.pelora.ownsGame);
    }));
    assert.deepEqual(owns.sort(), [false, true]);
    for (const { page, problems } of tabs) {
      assert.deepEqual(problems, []);
      await page.close();
    }
  }));
}
