// The page inside another site's page, as game portals show it, and with
// its storage refused; in Chromium and Firefox ESR.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  browserKinds, catchInBand, launchBrowser, notePresses, openGame, pagePoint, playThrow, pressArrival, servePage, waitForFrames,
} from './harness.mjs';
import { assertShowsFrameOne, canvasPixels } from './shown.mjs';

// The embedding page, on another origin: tall enough to scroll, the game's
// frame, from the address after its '?', well below its top.
const frameBox = { left: 40, top: 300, width: 660, height: 500 };
const hostPage = (sandbox) => `<!doctype html>
<link rel="icon" href="data:,">
<body style="margin:0; height:3000px; background:#456">
<iframe ${sandbox === undefined ? '' : `sandbox="${sandbox}"`}
  style="position:absolute; left:${frameBox.left}px; top:${frameBox.top}px;
         width:${frameBox.width}px; height:${frameBox.height}px; border:0"></iframe>
<script>document.querySelector('iframe').src = location.search.slice(1);</script>
</body>`;

// The browser's own mouse on the game's pixels inside the frame.
function frameMouse(page, frame) {
  const at = async (x, y) => {
    const p = await pagePoint(frame, x, y);
    await page.mouse.move(frameBox.left + p.x, frameBox.top + p.y);
  };
  return {
    press: async (x, y) => {
      await at(x, y);
      await page.mouse.down();
    },
    move: at,
    release: async (x, y) => {
      await at(x, y);
      await page.mouse.up();
    },
  };
}

for (const kind of browserKinds) {
  describe(`in ${kind}`, () => {
    let host;
    let browser;
    let game;
    before(async () => {
      const pages = {
        '/host.html': hostPage(),
        '/sandboxed.html': hostPage('allow-scripts'),
      };
      host = await servePage(undefined, pages);
      // Another origin than the game's 127.0.0.1.
      host.url = host.url.replace('127.0.0.1', 'localhost');
      browser = await launchBrowser(kind);
    });
    after(async () => {
      await browser?.close();
      await host?.close();
    });
    // Each test's game on an origin of its own: a closed tab of another
    // test may hold the one-game lock a while yet (Firefox).
    beforeEach(async () => {
      game = await servePage();
    });
    afterEach(async () => {
      await game?.close();
    });

    // The game's frame in the host page, once its first picture is up.
    async function openHost(path, options, inBrowser = browser) {
      const opened = await openGame(inBrowser.browser, `${host.url}${path.slice(1)}?${game.url}`, {
        viewport: { width: 800, height: 900 }, ...options,
      });
      const frame = await (async () => {
        for (let tries = 0; tries < 200; tries++) {
          const found = opened.page.frames().find((f) => f.url().startsWith(game.url));
          if (found) return found;
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        throw new Error('the game\'s frame never came');
      })();
      await frame.waitForFunction(() => window.Module?.pelora?.context, { timeout: 20000 });
      return { ...opened, frame };
    }

    test('a frame without the focus shows the game\'s first picture and does not step until pressed', async () => {
      const { page, frame, problems } = await openHost('/host.html');
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await frame.evaluate(() => document.hasFocus()), false, 'the frame has no focus');
      assert.equal(await frame.evaluate(() => Module.pelora.frames), 0, 'no step without the focus');
      assertShowsFrameOne(await canvasPixels(frame), null, 'the unfocused frame');
      // The first press takes the focus into the frame without scrolling
      // the host page, and the game steps.
      const mouse = frameMouse(page, frame);
      await mouse.press(100, 100);
      await mouse.release(100, 100);
      await frame.waitForFunction(() => Module.pelora.frames > 5, { timeout: 5000 });
      assert.equal(await page.evaluate(() => window.scrollY), 0, 'the host page did not scroll');
      assert.deepEqual(problems, []);
      await page.close();
    });

    test('a press released outside the frame lets go: the throw lands, not crushed', async (t) => {
      // Chromium's injected input never reaches a frame of another process
      // once the pointer has left it, captured or not; with the frame in
      // the host's process the browser's capture is still what is tried.
      const own = kind === 'chromium' ? await launchBrowser(kind, { oneProcess: true }) : browser;
      if (own !== browser) t.diagnostic('chromium: the frame kept in the host page\'s process');
      try {
        const { page, frame, problems } = await openHost('/host.html', {}, own);
        const mouse = frameMouse(page, frame);
        await notePresses(frame);
        const started = await pressArrival(frame, () => mouse.press(100, 100));
        await mouse.release(100, 100);
        const caught = await catchInBand(frame, started, mouse);  // charging while held
        await waitForFrames(frame, caught + 3);
        // Let go out of the frame, at the host page's far corner, and stay
        // there well past the 26 steps that would crush the fruit.
        await page.mouse.move(frameBox.left + frameBox.width + 50, 20, { steps: 4 });
        await page.mouse.up();
        await frame.waitForFunction(() => Module.pelora.storedRecord() !== null, { timeout: 20000, polling: 50 });
        assert.deepEqual(problems, []);
        await page.close();
      } finally {
        if (own !== browser) await own.close();
      }
    });

    // Site data blocked as a browser's settings block it: both stores throw.
    const blockStorage = (page) => page.evaluateOnNewDocument(() => {
      const refuse = () => { throw new DOMException('The user denied storage', 'SecurityError'); };
      Object.defineProperty(window, 'localStorage', { configurable: true, get: refuse });
      Object.defineProperty(window, 'indexedDB', { configurable: true, get: refuse });
    });
    for (const [what, open] of [
      ['in a sandboxed frame without allow-same-origin', () => openHost('/sandboxed.html')],
      ['with the browser\'s storage blocked', async () => {
        const opened = await openGame(browser.browser, game.url, { beforeLoad: blockStorage });
        await opened.page.waitForFunction(() => document.body.classList.contains('playing'), { timeout: 20000 });
        return { ...opened, frame: opened.page };
      }],
    ]) {
      test(`refused its storage ${what}, the game plays and says once that the record will not be kept`, async () => {
        const { page, frame, problems } = await open();
        const mouse = what.includes('frame') ? frameMouse(page, frame) : {
          press: async (x, y) => {
            const p = await pagePoint(frame, x, y);
            await page.mouse.move(p.x, p.y);
            await page.mouse.down();
          },
          move: async (x, y) => {
            const p = await pagePoint(frame, x, y);
            await page.mouse.move(p.x, p.y);
          },
          release: async () => page.mouse.up(),
        };
        const bestX = await playThrow(frame, mouse);
        assert.ok(bestX < 300, `the throw landed (best_x ${bestX})`);
        const lines = await frame.evaluate(() => ['notice', 'status'].map((id) => {
          const line = document.getElementById(id);
          return line.hidden ? '' : line.textContent;
        }).filter((text) => text !== ''));
        assert.equal(lines.length, 1, `one line on the page: ${JSON.stringify(lines)}`);
        assert.match(lines[0], /will not be kept/);
        assert.deepEqual(problems, []);
        await page.close();
      });
    }
  });
}
