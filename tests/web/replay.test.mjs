// pelora-replay built to wasm, run by node on the real file system, against
// the native tool: the browser build's code gives the native rows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { compareRows } from './compare_rows.mjs';
import { haveNative, runReplay, throwScript } from './replay.mjs';

const recorded = readFileSync(new URL('../data/recorded_game.script', import.meta.url), 'utf8');
const scripts = [
  ['the recorded game', recorded],
  // Aims all round the origin (620, 330), the limits' sides included; a
  // long charge that crushes; a throw too short to move the camera.
  ...[[0, 0], [620, -200], [640, 100], [900, 330], [100, 329], [100, 500], [620, 331],
    [300, 200], [619, 330]].map(([x, y]) => [`a throw aimed at ${x},${y}`, throwScript({ x, y })]),
  ['a crushed fruit', throwScript({ x: 0, y: 0, hold: 40 })],
  ['a weak throw', throwScript({ x: 100, y: 300, hold: 1 })],
];

test('wasm rows and saved bytes match the native tool', { skip: !haveNative && 'no native pelora-replay built' }, () => {
  for (const [name, script] of scripts) {
    const native = runReplay('native', script);
    const wasm = runReplay('wasm', script);
    assert.deepEqual(compareRows(native.rows, wasm.rows), [], name);
    assert.deepEqual(wasm.saved, native.saved, `${name}: savedata.dat`);
  }
});

test('the comparison rule catches what it must', () => {
  const rows = runReplay('wasm', throwScript({ x: 0, y: 0 })).rows;
  const lines = rows.split('\n');
  const change = (match, edit) => lines.map((line) => (match(line) ? edit(line) : line)).join('\n');
  const column = (line, c, value) => { const f = line.split('\t'); f[c] = value; return f.join('\t'); };
  const firstFlying = lines.findIndex((l) => l.includes('\tFlying\t'));
  const cases = [
    ['a last-bit difference in flight passes', (t) => change((l) => l === lines[firstFlying],
      (l) => column(l, 2, String(Number(l.split('\t')[2]) * (1 + 2 ** -50)))), true],
    ['a visible difference in flight fails', (t) => change((l) => l === lines[firstFlying],
      (l) => column(l, 2, String(Number(l.split('\t')[2]) + 1e-6))), false],
    ['any difference before the aim fails', (t) => change((l) => l.startsWith('5\t'),
      (l) => column(l, 3, String(Number(l.split('\t')[3]) * (1 + 2 ** -50)))), false],
    ['a different phase fails', (t) => change((l) => l === lines[firstFlying],
      (l) => l.replace('\tFlying\t', '\tResult\t')), false],
    ['a different integer fails', (t) => change((l) => l === lines[firstFlying],
      (l) => column(l, 6, '99')), false],
    ['a missing row fails', (t) => lines.slice(0, -2).join('\n'), false],
  ];
  for (const [name, edit, passes] of cases) {
    assert.equal(compareRows(rows, edit()).length === 0, passes, name);
  }
});
