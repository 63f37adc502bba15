// Runs pelora-replay, native or built to wasm for node, in a scratch folder
// of its own with the game's pictures and, if given, a saved record.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const root = new URL('../..', import.meta.url).pathname;
export const nativeReplay = process.env.PELORA_NATIVE_REPLAY ?? join(root, 'build/pelora-replay');
export const wasmReplay = process.env.PELORA_REPLAY_WASM ?? join(root, 'build-web/web/pelora-replay.js');
export const haveNative = existsSync(nativeReplay);

export function runReplay(kind, script, { record = null, shots = false, audio = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), `pelora-${kind}-`));
  symlinkSync(join(root, 'picture'), join(dir, 'picture'));
  writeFileSync(join(dir, 'game.script'), script);
  if (record) writeFileSync(join(dir, 'savedata.dat'), Buffer.from(record));
  const args = [...(shots ? ['--shots', 'shots'] : []), ...(audio ? ['--audio', 'game.wav'] : []),
    'game.script'];
  const rows = kind === 'native'
    ? execFileSync(nativeReplay, args, { cwd: dir, encoding: 'utf8', maxBuffer: 1 << 28 })
    : execFileSync(process.execPath, [wasmReplay, ...args], { cwd: dir, encoding: 'utf8', maxBuffer: 1 << 28 });
  const saved = existsSync(join(dir, 'savedata.dat')) ? readFileSync(join(dir, 'savedata.dat')) : null;
  const wav = audio ? readFileSync(join(dir, 'game.wav')) : null;
  return { dir, rows, saved, wav, shot: (frame) => join(dir, 'shots', `frame-${String(frame).padStart(5, '0')}.png`) };
}

// A whole throw as script lines: start, catch at the band's middle, charge
// for `hold` frames, aim at (x, y) through the wind-up, fly, land, and wait.
export function throwScript({ x, y, hold = 12, flight = 400 }) {
  const lines = [];
  const frame = (mx, my, buttons) => lines.push(`${mx} ${my} ${buttons}`);
  frame(100, 100, 0);
  frame(100, 100, 1);  // Ready to Falling
  for (let i = 0; i < 32; i++) frame(100, 100, 0);  // the fall reaches the band
  for (let i = 0; i < hold; i++) frame(100, 100, 1);  // caught, charging
  for (let i = 0; i < 81 + flight; i++) frame(x, y, 0);
  return lines.join('\n') + '\n';
}
