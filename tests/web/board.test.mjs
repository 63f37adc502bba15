// The world board from the page: a throw played by mouse is offered beside
// the canvas, sent with a name, replayed by pelora-board and shown on
// /board with its rank; a board that is down gets one line and the game
// plays on. pelora-board serves the built page itself, as in use.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dispatchMouse, launchBrowser, openGame, pageDir, quickClick, waitForFrames } from './harness.mjs';
import { haveNative, runReplay } from './replay.mjs';

const root = new URL('../..', import.meta.url).pathname;
const boardProgram = process.env.PELORA_BOARD_PROGRAM ?? join(root, 'build/pelora-board');
const skip = !existsSync(boardProgram) && `no pelora-board built at ${boardProgram}`;

// pelora-board on a free port with a fresh SQLite board, serving the page.
async function startBoard() {
  const data = mkdtempSync(join(tmpdir(), 'pelora-board-'));
  const child = spawn(boardProgram, ['--listen', '127.0.0.1:0', '--data', data, '--page', pageDir],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const port = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (port) resolve(`http://127.0.0.1:${port[1]}/`);
    });
    child.on('exit', (status) => reject(new Error(`pelora-board ended (${status}): ${out}`)));
  });
  const stop = async () => {
    if (child.exitCode === null) {
      const ended = new Promise((resolve) => child.on('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    }
    rmSync(data, { recursive: true, force: true });
  };
  return { url, stop };
}

let chromium;
before(async () => {
  if (!skip) chromium = await launchBrowser();
});
after(async () => {
  await chromium?.close();
});

// Started, caught at the band, charged 10 steps, let go aiming up and left.
const throwPlan = [
  { frame: 0, events: quickClick(100, 100) },
  { frame: 33, events: [['mousedown', 100, 100, 0, 1]] },
  { frame: 43, events: [['mousemove', 300, 150, 0, 1], ['mouseup', 300, 150, 0, 0]] },
];

// Plays the throw and waits for the board's offer beside the canvas.
async function throwAndWaitForOffer(page) {
  await waitForFrames(page, 2);
  await dispatchMouse(page, throwPlan);
  await page.waitForFunction(() => Module.peloraBoard.throwText &&
    document.getElementById('board')?.getClientRects().length > 0, { timeout: 30000, polling: 50 });
  return page.evaluate(() => ({ recording: Module.peloraBoard.throwText, distance: Module.peloraBoard.distance }));
}

const boardLine = (page) => page.$eval('#board-line', (line) => line.textContent);

test('a throw played on the page is sent, replayed by the board and shown on /board with its rank', { skip }, async () => {
  const board = await startBoard();
  try {
    const { page, problems } = await openGame(chromium.browser, board.url);
    const sent = await throwAndWaitForOffer(page);
    // From the press that started the fall to the landing, under a header
    // naming the game's version.
    assert.match(sent.recording, /^# pelora mouse recording.*\n# version: \S+\n/);
    const name = 'ペローラ <b>&"\'';
    await page.type('#board-name', name);
    await page.click('#board-send');
    await page.waitForFunction(() => /^On the board|refused|cannot/.test(
      document.getElementById('board-line').textContent), { timeout: 10000 });
    assert.match(await boardLine(page), /^On the board at rank 1 \(/);

    const listing = await (await fetch(new URL('api/v1/scores', board.url))).json();
    assert.equal(listing.total, 1);
    const [entry] = listing.scores;
    assert.deepEqual([entry.rank, entry.name], [1, name]);
    assert.ok(Math.abs(Number(entry.distance) - Number(sent.distance)) <= 0.01,
      `the board's ${entry.distance} m against the page's ${sent.distance} m`);
    const html = await (await fetch(new URL('board', board.url))).text();
    assert.ok(html.includes('ペローラ &lt;b&gt;&amp;'), 'the name shown, escaped');
    assert.ok(!html.includes('<b>&'), 'the name never as markup');
    assert.ok(html.includes(entry.distance), 'the distance shown');

    // An ordinary script for pelora-replay: it lands once, on its last
    // frame, at the board's distance.
    const rows = runReplay(haveNative ? 'native' : 'wasm', sent.recording).rows.trim().split('\n')
      .slice(1).map((row) => row.split('\t'));
    const landings = rows.filter((row, i) => i > 0 && rows[i - 1][1] === 'Flying' && row[1] === 'Result');
    assert.equal(landings.length, 1);
    assert.equal(landings[0], rows.at(-1));
    assert.equal(Math.abs(300 - Number(landings[0][14])).toFixed(2), entry.distance);

    // The name is kept for the next throw, in this browser.
    assert.equal(await page.evaluate(() => localStorage.getItem('pelora-board-name')), name);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    await board.stop();
  }
});

test('a board that is down gets one line on the page, and the game plays on', { skip }, async () => {
  const board = await startBoard();
  let page;
  try {
    ({ page } = await openGame(chromium.browser, board.url));
    await throwAndWaitForOffer(page);
  } finally {
    await board.stop();
  }
  await page.type('#board-name', 'nobody');
  await page.click('#board-send');
  await page.waitForFunction(() => /cannot be reached/.test(
    document.getElementById('board-line').textContent), { timeout: 10000 });
  // The game's frames go on.
  const frames = await page.evaluate(() => Module.pelora.frames);
  await waitForFrames(page, frames + 10);
  assert.equal(await page.$eval('#board-send', (button) => button.disabled), false, 'it may be sent again');
  await page.close();
});

test('the page counts a name in code points and refuses invisible and private characters', { skip }, async () => {
  const board = await startBoard();
  try {
    const { page } = await openGame(chromium.browser, board.url);
    await waitForFrames(page, 1);
    const cases = [
      // name, accepted
      ['', false],
      ['a'.repeat(20), true],
      ['a'.repeat(21), false],
      ['🍑'.repeat(20), true],   // 40 UTF-16 units, 20 code points
      ['🍑'.repeat(21), false],
      ['ペローラ', true],
      ['tab\there', false],      // a control
      ['zero\u200bwidth', false],  // a format character
      ['left\u202eright', false],  // a format character that reorders
      ['private\ue000', false],  // private use
      ['lone \ud800', false],    // half a surrogate pair: not text
      ['Robert\'); DROP TABLE scores;--'.slice(0, 20), true],
    ];
    for (const [name, accepted] of cases) {
      const problem = await page.evaluate((n) => peloraBoardNameProblem(n), name);
      assert.equal(problem === null, accepted, `${JSON.stringify(name)}: ${problem}`);
    }
    await page.close();
  } finally {
    await board.stop();
  }
});
