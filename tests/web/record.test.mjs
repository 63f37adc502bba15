// The record in the browser: kept at once by every save, the better of the
// stored file and its copy taken at start-up, and a better record that
// another tab stored never replaced by a save.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  dispatchMouse, launchBrowser, onFreshSite, openGame, quickClick, waitForFrames,
} from './harness.mjs';

let chromium;
before(async () => {
  chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
});

const copyKey = 'pelora-savedata';
// savedata.dat's bytes for three values (reserved_first, best_x, reserved_last).
const record = (...values) => {
  const bytes = Buffer.alloc(12);
  values.forEach((value, i) => bytes.writeFloatLE(value, 4 * i));
  return Array.from(bytes);
};
const hex = (bytes) => Buffer.from(bytes).toString('hex');
const bestX = (bytes) => Buffer.from(bytes).readFloatLE(4);

// Leaves the stored file (bytes, or null for none) and its copy in
// localStorage (text, or null for none) in the browser for the site at url,
// as a tab that played there would.
async function storeInBrowser(url, file, copy) {
  const { page, problems } = await openGame(chromium.browser, url);
  await waitForFrames(page, 1);
  await page.evaluate(async (file, copy, key) => {
    if (file) FS.writeFile('/persist/savedata.dat', Uint8Array.from(file));
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
    if (copy === null) localStorage.removeItem(key); else localStorage.setItem(key, copy);
  }, file, copy, copyKey);
  assert.deepEqual(problems, []);
  await page.close();
}

const storedRecord = (page) => page.evaluate(() => Module.pelora.storedRecord());
const storedCopy = (page) => page.evaluate((key) => localStorage.getItem(key), copyKey);

// The fall started; caught and charged for 10 steps; let go aiming up and
// to the left.
const throwPlan = [
  { frame: 0, events: quickClick(100, 100) },
  { frame: 33, events: [['mousedown', 100, 100, 0, 1]] },
  { frame: 43, events: [['mousemove', 300, 150, 0, 1], ['mouseup', 300, 150, 0, 0]] },
];
// Caught and let go at once: a throw of no distance, quickly landed.
const dropPlan = [
  { frame: 0, events: quickClick(100, 100) },
  { frame: 33, events: quickClick(100, 100) },
];

test('a record saved by a tab closed before its write-back is there when the game opens again', () => onFreshSite(async (url) => {
  // A record of 10 m to beat, its other bytes its own.
  await storeInBrowser(url, record(1.25, 290, 2.5), null);
  const first = await openGame(chromium.browser, url);
  await waitForFrames(first.page, 2);
  // The tab is closed in the landing's frame: the write-back of the stored
  // folder, which takes a while, never runs.
  await first.page.evaluate(() => {
    Module.pelora.syncSaves = () => { window.landed = true; };
  });
  await dispatchMouse(first.page, throwPlan);
  await first.page.waitForFunction(() => window.landed === true, { timeout: 30000, polling: 20 });
  const saved = await storedRecord(first.page);
  assert.ok(bestX(saved) < 290 - 100, `a throw of some distance saved (best_x ${bestX(saved)})`);
  assert.deepEqual([saved.slice(0, 4), saved.slice(8)], [record(1.25).slice(0, 4), record(2.5).slice(0, 4)]);
  await first.page.close();

  const again = await openGame(chromium.browser, url);
  await waitForFrames(again.page, 2);
  assert.deepEqual(await storedRecord(again.page), saved);
  assert.deepEqual(first.problems, []);
  assert.deepEqual(again.problems, []);
  await again.page.close();
}));

test('a save keeps the better record another tab stored meanwhile, and writes it back', () => onFreshSite(async (url) => {
  const { page, problems } = await openGame(chromium.browser, url);
  await waitForFrames(page, 2);
  const theirs = record(1.25, -20000, 2.5);
  await page.evaluate((key, text) => localStorage.setItem(key, text), copyKey, hex(theirs));
  await dispatchMouse(page, dropPlan);
  await page.waitForFunction(() => Module.pelora.storedRecord() !== null, { timeout: 30000, polling: 50 });
  // Their best_x under this game's own other bytes.
  const kept = record(-9700, -20000, -9700);
  assert.deepEqual(await storedRecord(page), kept);
  assert.equal(await storedCopy(page), hex(kept));

  // The stored folder holds it too: with the copy gone, it comes back.
  await page.waitForFunction(() => !Module.pelora.syncing, { timeout: 10000 });
  await page.evaluate((key) => localStorage.removeItem(key), copyKey);
  await page.close();
  const again = await openGame(chromium.browser, url);
  await waitForFrames(again.page, 2);
  assert.deepEqual(await storedRecord(again.page), kept);
  assert.deepEqual(problems, []);
  assert.deepEqual(again.problems, []);
  await again.page.close();
}));

test('at start-up the better of the stored file and its copy is taken', async () => {
  const file = record(1.25, -10000, 2.5);
  const cases = [
    // what, the stored file, the copy, the file and the copy after start-up
    ['a copy and no file', null, hex(record(7.75, -12000, 8.5)),
      record(7.75, -12000, 8.5), hex(record(7.75, -12000, 8.5))],
    ['a better copy: its best_x, the file\'s other bytes', file, hex(record(7.75, -12000, 8.5)),
      record(1.25, -12000, 2.5), hex(record(1.25, -12000, 2.5))],
    ['a better file', file, hex(record(7.75, -9800, 8.5)), file, hex(file)],
    ['a file and no copy', file, null, file, hex(file)],
    ['a damaged copy is set aside', file, 'not a record', file, hex(file)],
    ['a best_x that is not a number counts as the start value', record(1.25, NaN, 2.5),
      hex(record(7.75, -9800, 8.5)), record(1.25, -9800, 2.5), hex(record(1.25, -9800, 2.5))],
  ];
  for (const [what, stored, copy, fileAfter, copyAfter] of cases) {
    await onFreshSite(async (url) => {
      await storeInBrowser(url, stored, copy);
      const { page, problems } = await openGame(chromium.browser, url);
      await waitForFrames(page, 2);
      assert.deepEqual(await storedRecord(page), fileAfter, what);
      assert.equal(await storedCopy(page), copyAfter, what);
      assert.deepEqual(problems, [], what);
      await page.close();
    });
  }
});
