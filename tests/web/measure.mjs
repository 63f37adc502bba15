// Measures the page by hand, side by side with the native game (run it on
// an idle machine; nothing here is a test):
//   node tests/web/measure.mjs [--loads N] [--page DIR] [--native-bench PATH] [--profile]
// Prints, as medians over N loads (5 by default), each on a fresh origin
// with an empty cache: the time from navigation to the first frame shown,
// when each file had arrived, and when the game's start-up began and ended;
// then the cost of one step in the browser (the game's frame in wasm, and
// putImageData, which takes the back buffer as it lies) over the recorded
// game of the tests played into the page, against a native frame of the
// same game (build/bench/replay_bench): at the display's pace, as the browser
// runs its steps (BM_RecordedGamePaced), and back to back
// (BM_RecordedGameFrames), where each frame finds the last one's memory
// still in the caches.
// --profile adds the functions the steps spent their time in (names need a
// page linked with --profiling-funcs).
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, servePage } from './harness.mjs';

const root = new URL('../..', import.meta.url).pathname;
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
};
const loads = Number(option('--loads', '5'));
const pageDir = option('--page', process.env.PELORA_PAGE ?? join(root, 'web-out'));
const nativeBench = option('--native-bench', join(root, 'build/bench/replay_bench'));
const profile = process.argv.includes('--profile');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => (value === undefined || value < 0 ? '   -   ' : `${value.toFixed(1).padStart(7)}`);

// The page's console lines with the time they came, for the start-up's
// milestones (the kit's log is mirrored there).
function watchConsole(page) {
  return page.evaluateOnNewDocument(() => {
    window.__peloraLines = [];
    const log = console.log.bind(console);
    console.log = (...args) => {
      window.__peloraLines.push([performance.now(), args.join(' ')]);
      log(...args);
    };
  });
}

async function oneLoad(browser) {
  const site = await servePage(pageDir);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await watchConsole(page);
    const session = await page.createCDPSession();
    await session.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(site.url);
    await page.waitForFunction(() => window.Module?.pelora?.firstFrameMs >= 0, { timeout: 30000, polling: 5 });
    return await page.evaluate(() => {
      const arrived = {};
      for (const entry of performance.getEntriesByType('resource')) {
        arrived[entry.name.split('/').pop()] = entry.responseEnd;
      }
      const nav = performance.getEntriesByType('navigation')[0];
      const when = (text) => (window.__peloraLines.find(([, line]) => line.includes(text)) ?? [-1])[0];
      return {
        first: Module.pelora.firstFrameMs,
        html: nav ? nav.responseEnd : -1,
        js: arrived['pelora.js'], wasm: arrived['pelora.wasm'], data: arrived['pelora.data'],
        kitStart: when('starting the kit'),
        kitStarted: when('kit started'),
      };
    });
  } finally {
    await context.close();
    await site.close();
  }
}

// The recorded game's frames, as [x, y, buttons].
function recordedFrames() {
  const text = readFileSync(join(root, 'tests/data/recorded_game.script'), 'utf8');
  return text.split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'))
    .map((l) => l.split(/\s+/)).map(([x, y, b]) => [Number(x), Number(y), Number(b.split('/')[0])]);
}

// Plays the frames into the page, one entry per step, and returns the
// page's cost per step: wasm (the whole frame) and the canvas'
// putImageData.
async function stepCost(browser, frames, { withProfile = false } = {}) {
  const site = await servePage(pageDir);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const session = await page.createCDPSession();
    await session.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(site.url);
    await page.waitForFunction(() => window.Module?.pelora?.frames >= 2, { timeout: 30000, polling: 5 });
    if (withProfile) {
      await session.send('Profiler.enable');
      await session.send('Profiler.setSamplingInterval', { interval: 100 });
      await session.send('Profiler.start');
    }
    const cost = await page.evaluate((frames) => new Promise((resolve) => {
      const p = Module.pelora;
      const put = p.put;
      let putMs = 0;
      p.put = function (...args) {
        const start = performance.now();
        put.apply(this, args);
        putMs += performance.now() - start;
      };
      const canvas = document.getElementById('canvas');
      const startFrames = p.frames, startStepMs = p.stepMsTotal;
      let next = 0, held = 0;
      // Both kinds of event, for a page that listens to either.
      const send = (type, x, y, button, buttons) => {
        const r = canvas.getBoundingClientRect();
        const init = {
          bubbles: true, cancelable: true, clientX: r.left + x * r.width / 640,
          clientY: r.top + y * r.height / 480, button, buttons,
          pointerId: 1, pointerType: 'mouse', isPrimary: true,
        };
        canvas.dispatchEvent(new PointerEvent(`pointer${type}`, init));
        canvas.dispatchEvent(new MouseEvent(`mouse${type}`, init));
      };
      function tick() {
        while (next < frames.length && p.frames >= startFrames + next) {
          const [x, y, buttons] = frames[next++];
          for (let bit = 0; bit < 3; bit++) {
            const mask = 1 << bit, button = [0, 2, 1][bit];
            if ((buttons & mask) && !(held & mask)) send('down', x, y, button, buttons);
            if (!(buttons & mask) && (held & mask)) send('up', x, y, button, buttons);
          }
          held = buttons;
          send('move', x, y, 0, buttons);
        }
        if (next < frames.length) {
          requestAnimationFrame(tick);
        } else {
          const steps = p.frames - startFrames;
          resolve({ steps, wasmMs: (p.stepMsTotal - startStepMs) / steps, putMs: putMs / steps });
        }
      }
      tick();
    }), frames);
    if (withProfile) {
      const { profile: taken } = await session.send('Profiler.stop');
      const byId = new Map(taken.nodes.map((n) => [n.id, n]));
      const self = new Map();
      taken.samples.forEach((id, i) => {
        const frame = byId.get(id).callFrame;
        const name = frame.functionName || `(${frame.url.split('/').pop() || 'native'})`;
        self.set(name, (self.get(name) ?? 0) + taken.timeDeltas[i] / 1000);
      });
      cost.profile = [...self].sort((a, b) => b[1] - a[1]).slice(0, 20);
    }
    return cost;
  } finally {
    await context.close();
    await site.close();
  }
}

function nativeFrameMs(benchmark) {
  if (!existsSync(nativeBench)) return undefined;
  const out = execFileSync(nativeBench, [
    `--benchmark_filter=^${benchmark}/`, `--benchmark_repetitions=${loads}`,
    '--benchmark_format=json'], { encoding: 'utf8', maxBuffer: 1 << 24 });
  const runs = JSON.parse(out).benchmarks.filter((b) => b.run_type === 'iteration');
  return median(runs.map((b) => b.real_time)) / 1000;  // microseconds to ms
}

const chromium = await launchBrowser();
try {
  const results = [];
  for (let i = 0; i < loads; i++) results.push(await oneLoad(chromium.browser));
  console.log(`page ${pageDir}, ${loads} loads, ms after navigation (median; each load):`);
  for (const [key, label] of [['html', 'index.html arrived'], ['js', 'pelora.js arrived'],
    ['wasm', 'pelora.wasm arrived'], ['data', 'pelora.data arrived'],
    ['kitStart', 'game start-up began'], ['kitStarted', 'kit started'], ['first', 'first frame shown']]) {
    console.log(`  ${label.padEnd(22)} ${ms(median(results.map((r) => r[key])))}   ` +
                results.map((r) => ms(r[key]).trim()).join(' '));
  }
  const frames = recordedFrames();
  const steps = [];
  for (let i = 0; i < loads; i++) steps.push(await stepCost(chromium.browser, frames));
  const wasm = median(steps.map((s) => s.wasmMs));
  const put = median(steps.map((s) => s.putMs));
  const total = median(steps.map((s) => s.wasmMs + s.putMs));
  console.log(`one step in the browser over ${steps[0].steps} steps of the recorded game (median of ${loads}):`);
  console.log(`  wasm ${wasm.toFixed(3)} ms + putImageData ${put.toFixed(3)} ms = ${total.toFixed(3)} ms`);
  if (profile) {
    const taken = await stepCost(chromium.browser, frames, { withProfile: true });
    console.log(`where ${taken.steps} steps spent their time (ms of self time):`);
    for (const [name, time] of taken.profile) console.log(`  ${time.toFixed(1).padStart(8)}  ${name}`);
  }
  if (!existsSync(nativeBench)) {
    console.log(`  native: ${nativeBench} not built (-DPELORA_BENCH=ON)`);
  } else {
    for (const [benchmark, how] of [['BM_RecordedGamePaced', 'at 60 frames a second'],
      ['BM_RecordedGameFrames', 'back to back']]) {
      const native = nativeFrameMs(benchmark);
      console.log(`  native frame ${how}: ${native.toFixed(3)} ms; ` +
                  `the browser's step is ${(total / native).toFixed(2)} times it`);
    }
  }
} finally {
  await chromium.close();
}
