// The page on screens of every shape, in Chromium and Firefox ESR: the
// picture's size and place, the pointer's mapping to the game's pixels,
// and a whole throw played by touch on a phone and by the Space key.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  browserKinds, dispatchMouse, launchBrowser, openGame, pagePoint, playThrow, servePage, waitForFrames,
} from './harness.mjs';

// Viewports in CSS pixels at a device pixel ratio, and the picture they get
// in device pixels: a whole multiple (square pixels) where it fills at least
// 90 % of the side that limits, else the exact 4:3 fit, smoothed, its other
// side rounded down.
const fits = [
  // what, viewport, picture: [left, top, width, height], smooth
  ['phone portrait', [390, 844, 3], [0, 827, 1170, 877], true],
  ['phone landscape', [844, 390, 3], [486, 0, 1560, 1170], true],
  ['laptop 1366 x 768', [1366, 768, 1], [171, 0, 1024, 768], true],
  ['9:32', [270, 960, 2], [0, 757, 540, 405], true],
  ['3:4 tablet', [768, 1024, 2], [0, 448, 1536, 1152], true],
  ['16:9', [1920, 1080, 1], [240, 0, 1440, 1080], true],
  ['32:9', [2560, 720, 1], [800, 0, 960, 720], true],
  ['a whole 2 filling 98 %', [1300, 1000, 1], [10, 20, 1280, 960], false],
  ['a whole 3 at a ratio of 1.5', [1280, 1000, 1.5], [0, 30, 1920, 1440], false],
  ['the game\'s own size', [640, 480, 1], [0, 0, 640, 480], false],
];

const viewportOf = ([width, height, deviceScaleFactor], touch = false) => (
  { width, height, deviceScaleFactor, hasTouch: touch, isMobile: touch });

for (const kind of browserKinds) {
  describe(`in ${kind}`, () => {
    let server;
    let browser;
    before(async () => {
      server = await servePage();
      browser = await launchBrowser(kind);
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });

    test('the picture fills every screen as the rule says, follows each change, and the pointer lands on the right pixel', async () => {
      const { page, problems } = await openGame(browser.browser, server.url, { viewport: viewportOf(fits[0][1]) });
      await waitForFrames(page, 1);
      await page.evaluate(() => { window.sameLoad = true; });
      for (const [what, viewport, [left, top, width, height], smooth] of fits) {
        await page.setViewport(viewportOf(viewport));
        const ratio = viewport[2];
        await page.waitForFunction((w, h) => {
          const { fit } = Module.peloraPage.layout();
          return fit.width === w && fit.height === h;
        }, { timeout: 5000 }, width, height).catch(() => {});
        const shown = await page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          const r = canvas.getBoundingClientRect();
          return {
            box: [r.left, r.top, r.width, r.height].map((v) => v * devicePixelRatio),
            rendering: getComputedStyle(canvas).imageRendering,
            layout: Module.peloraPage.layout(),
          };
        });
        const { fit } = shown.layout;
        assert.deepEqual([fit.left, fit.top, fit.width, fit.height, fit.smooth], [left, top, width, height, smooth], what);
        // The browser places the box to within its layout unit (1/64 px).
        shown.box.forEach((v, i) => assert.ok(Math.abs(v - [left, top, width, height][i]) < ratio / 32,
          `${what}: canvas box ${shown.box} against ${[left, top, width, height]}`));
        assert.equal(shown.rendering === 'pixelated' || shown.rendering === 'crisp-edges', !smooth,
          `${what}: image-rendering ${shown.rendering}`);

        // Device pixels at the picture's edges and middle, by their centres:
        // each lands on the game pixel that covers that centre.
        const pixelOf = (d, size, pixels) => Math.floor(((2 * d + 1) * pixels) / (2 * size));
        const probes = (size) => [0, 1, (size >> 1) - 1, size >> 1, size - 2, size - 1];
        const cases = [];
        for (const dx of probes(width)) {
          for (const dy of [0, height - 1]) cases.push([dx, dy, pixelOf(dx, width, 640), pixelOf(dy, height, 480)]);
        }
        for (const dy of probes(height)) cases.push([width >> 1, dy, pixelOf(width >> 1, width, 640), pixelOf(dy, height, 480)]);
        const read = await page.evaluate((cases, left, top, ratio) => cases.map(([dx, dy]) => {
          document.dispatchEvent(new PointerEvent('pointermove', {
            pointerId: 1, isPrimary: true, pointerType: 'mouse', bubbles: true,
            clientX: (left + dx + 0.5) / ratio, clientY: (top + dy + 0.5) / ratio,
          }));
          return [Module.peloraPage.input.x, Module.peloraPage.input.y];
        }), cases, left, top, ratio);
        cases.forEach(([dx, dy, x, y], i) => assert.deepEqual(read[i], [x, y], `${what}: device pixel (${dx}, ${dy})`));
      }
      assert.ok(await page.evaluate(() => window.sameLoad === true), 'no reload on any change');
      const before = await page.evaluate(() => Module.pelora.frames);
      await waitForFrames(page, before + 5, 5000);
      assert.deepEqual(problems, []);
      await page.close();
    });

    for (const [what, viewport] of [['portrait', fits[0][1]], ['landscape', fits[1][1]]]) {
      test(`a phone in ${what}: a whole throw by touch lands and is saved`, async (t) => {
        const { page, problems } = await openGame(browser.browser, server.url, { viewport: viewportOf(viewport, true) });
        await waitForFrames(page, 2);
        let touch;
        if (kind === 'chromium') {
          const screen = page.touchscreen;
          const at = (x, y) => pagePoint(page, x, y);
          touch = {
            press: async (x, y) => { const p = await at(x, y); await screen.touchStart(p.x, p.y); },
            move: async (x, y) => { const p = await at(x, y); await screen.touchMove(p.x, p.y); },
            release: async () => screen.touchEnd(),
          };
        } else {
          // Firefox's WebDriver BiDi cannot make touches in a headless
          // window: the page's own touch pointer events stand in for them.
          t.diagnostic(`${kind}: touches made by the page itself (the browser's cannot be driven headless)`);
          const send = (type) => (x, y) => dispatchMouse(page, [{ frame: 0, events: [[type, x, y, 0, type === 'mouseup' ? 0 : 1]] }], 'touch');
          touch = { press: send('mousedown'), move: send('mousemove'), release: send('mouseup') };
        }
        const bestX = await playThrow(page, touch);
        assert.ok(bestX < 300 - 100, `a throw of some distance stored (best_x ${bestX})`);
        assert.deepEqual(problems, []);
        await page.close();
      });
    }

    test('every way a press can end lets go of it; a press on the page\'s buttons is not the game\'s; no context menu', async () => {
      const { page, problems } = await openGame(browser.browser, server.url);
      await waitForFrames(page, 2);
      // Read in the same task as the events, before a step takes them.
      const held = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const pointer = (type, target, buttons) => target.dispatchEvent(new PointerEvent(type, {
          bubbles: true, cancelable: true, pointerId: 1, isPrimary: true, pointerType: 'touch',
          clientX: 50, clientY: 50, button: type === 'pointermove' ? -1 : 0, buttons,
        }));
        const hidden = (value) => {
          Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
          document.dispatchEvent(new Event('visibilitychange'));
        };
        const endings = {
          pointercancel: () => pointer('pointercancel', canvas, 0),
          'the window\'s blur': () => window.dispatchEvent(new FocusEvent('blur')),
          'the page hidden': () => hidden(true),
          'the capture lost': () => canvas.dispatchEvent(new PointerEvent('lostpointercapture', { pointerId: 1 })),
        };
        const result = {};
        for (const [what, end] of Object.entries(endings)) {
          pointer('pointerdown', canvas, 1);
          const down = Module.peloraPage.input.pointer;
          end();
          result[what] = [down, Module.peloraPage.input.pointer];
          delete document.hidden;
        }
        // A touch on the full-screen button, moved while down, then lifted.
        Module.peloraPage.input.pressed = 0;
        const button = document.getElementById('fullscreen');
        pointer('pointerdown', button, 1);
        pointer('pointermove', button, 1);
        result['the full-screen button'] = [Module.peloraPage.input.pressed, Module.peloraPage.input.pointer];
        pointer('pointerup', button, 0);
        // A long press asks for a context menu: there is none.
        const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        result['a long press\'s menu'] = canvas.dispatchEvent(menu) ? 'shown' : 'none';
        return result;
      });
      assert.equal(held['a long press\'s menu'], 'none');
      delete held['a long press\'s menu'];
      for (const [what, [down, after]] of Object.entries(held)) {
        if (what === 'the full-screen button') {
          assert.deepEqual([down, after], [0, 0], `${what}: no press for the game`);
        } else {
          assert.deepEqual([down, after], [1, 0], `${what}: held, then let go`);
        }
      }
      assert.deepEqual(problems, []);
      await page.close();
    });

    test('the full-screen button switches to full screen and back', async (t) => {
      const { page, problems } = await openGame(browser.browser, server.url);
      await waitForFrames(page, 2);
      if (!(await page.evaluate(() => document.fullscreenEnabled))) {
        t.skip(`${kind} allows no full screen here: the button is hidden`);
        assert.equal(await page.$eval('#fullscreen', (e) => e.hidden), true);
        await page.close();
        return;
      }
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
      assert.deepEqual(problems, []);
      await page.close();
    });

    test('Space is the left button: a throw by the key alone lands', async () => {
      const { page, problems } = await openGame(browser.browser, server.url);
      await waitForFrames(page, 2);
      const keys = page.keyboard;
      const bestX = await playThrow(page, {
        press: async () => keys.down(' '),
        release: async () => keys.up(' '),
        move: async (x, y) => {
          const p = await pagePoint(page, x, y);
          await page.mouse.move(p.x, p.y);
        },
      });
      assert.ok(bestX < 300 - 100, `a throw of some distance stored (best_x ${bestX})`);
      assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0, 'no scrolling');
      assert.deepEqual(problems, []);
      await page.close();
    });
  });
}
