// The sound in the browser build: the node replay's WAV against the native
// one, and the page streaming the game's sounds into Web Audio.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, onFreshSite, openGame, waitForFrames } from './harness.mjs';
import { haveNative, runReplay, throwScript } from './replay.mjs';

const recorded = readFileSync(new URL('../data/recorded_game.script', import.meta.url), 'utf8');

test('the wasm replay writes the same WAV bytes as the native one', { skip: !haveNative && 'no native pelora-replay built' }, () => {
  for (const [name, script] of [['the recorded game', recorded],
    ['a crushed fruit', throwScript({ x: 0, y: 0, hold: 40 })]]) {
    const native = runReplay('native', script, { audio: true });
    const wasm = runReplay('wasm', script, { audio: true });
    assert.ok(native.wav.length > 44 + 800 * 2, `${name}: the native WAV holds frames`);
    assert.ok(wasm.wav.equals(native.wav), `${name}: the WAV bytes differ`);
  }
});

let chromium;
before(async () => { chromium = await launchBrowser(); });
after(async () => { await chromium?.close(); });

const audioState = (page) => page.evaluate(() => ({
  output: Module.peloraAudio.output,
  starts: Module.peloraAudio.starts.slice(),
  muted: Module._pelora_sound_muted() === 1,
  stored: localStorage.getItem('pelora-mute'),
  button: document.getElementById('mute').getAttribute('aria-label'),
}));

test('the page starts its sounds at the first press, and M and its button mute them, remembered', () => onFreshSite(async (url) => {
  const { page, problems } = await openGame(chromium.browser, url);
  await waitForFrames(page, 2);
  let state = await audioState(page);
  assert.equal(state.output, 'none', 'no audio context before a press');
  assert.equal(state.muted, false);

  // The button's own clicks are not the game's: no fall starts.
  await page.click('#mute');
  await waitForFrames(page, (await page.evaluate(() => Module.pelora.frames)) + 3);
  state = await audioState(page);
  assert.deepEqual([state.muted, state.stored, state.button, state.starts], [true, '1', 'Sound off', []]);
  await page.keyboard.press('m');
  state = await audioState(page);
  assert.deepEqual([state.muted, state.stored, state.button], [false, '0', 'Sound on']);

  const r = await page.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { x: box.left, y: box.top };
  });
  await page.mouse.click(r.x + 100, r.y + 100);  // Ready to Falling
  await page.waitForFunction(() => Module.peloraAudio.starts.includes('fall'), { timeout: 10000 });
  await page.waitForFunction(() => Module.peloraAudio.pushed > 0, { timeout: 10000 });
  state = await audioState(page);
  assert.ok(['worklet', 'script'].includes(state.output), state.output);
  assert.deepEqual(state.starts, ['fall']);

  await page.keyboard.press('M');
  await page.reload();
  await waitForFrames(page, 2);
  state = await audioState(page);
  assert.deepEqual([state.muted, state.stored, state.button], [true, '1', 'Sound off']);
  assert.deepEqual(problems, []);
  await page.close();
}));
