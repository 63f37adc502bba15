// Sets pelora-replay's rows from the wasm build against the native tool's.
// Phases, frames, integers and every value that never meets atan2, cos or
// sin must match exactly. The wasm maths library differs from glibc's by one
// unit in the last place in a few per cent of results, so the values a throw
// computes from the aim (the aim, the velocities and what follows from them:
// fruit, camera, landing point, best distance) may differ in their last bits
// from the first wind-up frame on, and nowhere before.
//   node compare_rows.mjs NATIVE.tsv WASM.tsv   prints the differences; status 1 if any
import { readFileSync } from 'node:fs';

const exact = new Set(['frame', 'phase', 'power', 'catch_rating', 'catch_y', 'arm_angle',
  'windup_frames', 'crushed', 'left_press_frames']);
const fromAim = new Set(['aim_angle', 'vel_x', 'vel_y', 'fruit_x', 'fruit_y',
  'camera_x', 'camera_y', 'landing_x', 'best_x']);
const doubleBits = 2 ** -40;  // 12 low bits of a double's 52
const floatBits = 2 ** -22;   // best_x is single precision: its last bit

function close(a, b, relative) {
  if (a === b) return true;
  const x = Number(a), y = Number(b);
  if (!Number.isFinite(x) || !Number.isFinite(y)) return false;
  return Math.abs(x - y) <= relative * Math.max(Math.abs(x), Math.abs(y), 1);
}

export function compareRows(nativeText, wasmText) {
  const native = nativeText.trimEnd().split('\n').map((line) => line.split('\t'));
  const wasm = wasmText.trimEnd().split('\n').map((line) => line.split('\t'));
  const problems = [];
  if (native[0].join('\t') !== wasm[0].join('\t')) return ['headers differ'];
  const header = native[0];
  for (const name of header) {
    if (!exact.has(name) && !fromAim.has(name)) problems.push(`unknown column ${name}`);
  }
  if (native.length !== wasm.length) {
    problems.push(`${native.length - 1} rows against ${wasm.length - 1}`);
  }
  const phase = header.indexOf('phase');
  let aimed = false;
  for (let r = 1; r < Math.min(native.length, wasm.length); r++) {
    if (native[r][phase] === 'WindingUp') aimed = true;
    header.forEach((name, c) => {
      const a = native[r][c], b = wasm[r][c];
      const ok = exact.has(name) || !aimed ? a === b
        : close(a, b, name === 'best_x' ? floatBits : doubleBits);
      if (!ok) problems.push(`row ${r} ${name}: native ${a}, wasm ${b}`);
    });
  }
  return problems;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const problems = compareRows(readFileSync(process.argv[2], 'utf8'), readFileSync(process.argv[3], 'utf8'));
  for (const p of problems.slice(0, 50)) console.log(p);
  process.exit(problems.length === 0 ? 0 : 1);
}
