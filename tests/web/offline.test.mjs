// The page's offline copy: a second visit plays with the server gone, and a
// new build is taken on the first visit that reaches the server. In
// Chromium and Firefox ESR (localhost counts as secure for both).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { browserKinds, launchBrowser, openGame, pageDir, servePage, waitForFrames } from './harness.mjs';
import { assertShowsFrameOne, canvasPixels } from './shown.mjs';

// Waits until the page's service worker has the whole build in its cache.
async function waitForOfflineCopy(page) {
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration?.active) return false;
    const names = await caches.keys();
    const build = document.querySelector('meta[name="pelora-build"]').content;
    if (!names.includes(`pelora-${build}`)) return false;
    const kept = await (await caches.open(`pelora-${build}`)).keys();
    return kept.length >= 9;
  }, { timeout: 20000, polling: 100 });
}

// The build names the page's own files asked for, from what it fetched.
const buildsFetched = (page) => page.evaluate(() => [...new Set(performance.getEntriesByType('resource')
  .map((entry) => new URL(entry.name).searchParams.get('v')).filter((v) => v !== null))]);

for (const kind of browserKinds) {
  describe(`in ${kind}`, () => {
    let browser;
    let folder;
    before(async () => {
      browser = await launchBrowser(kind);
      // A copy of the page, which a test may change into a new build.
      folder = mkdtempSync(join(tmpdir(), 'pelora-offline-'));
      cpSync(pageDir, folder, { recursive: true });
    });
    after(async () => {
      await browser?.close();
      rmSync(folder, { recursive: true, force: true });
    });

    test('a second visit plays with the server stopped, and a new build comes with the first visit that reaches it', async () => {
      // The same port each time, so the same origin and the same copy.
      let site = await servePage(folder);
      const { url } = site;
      const first = await openGame(browser.browser, url);
      await waitForFrames(first.page, 2);
      await waitForOfflineCopy(first.page);
      const build = await first.page.$eval('meta[name="pelora-build"]', (e) => e.content);
      assert.match(build, /^[0-9a-f]{16}$/);
      assert.deepEqual(first.problems, []);
      await first.page.close();

      await site.close();
      const offline = await openGame(browser.browser, url);
      await waitForFrames(offline.page, 2);
      assertShowsFrameOne(await canvasPixels(offline.page), null, 'offline');
      await offline.page.close();

      // A new build on the server: its index.html names it, the service
      // worker's script is another, and nothing else changed.
      const next = 'feedfacefeedface';
      for (const file of ['index.html', 'sw.js']) {
        writeFileSync(join(folder, file), readFileSync(join(folder, file), 'utf8').replaceAll(build, next));
      }
      const port = new URL(url).port;
      site = await servePage(folder, {}, Number(port));
      try {
        const online = await openGame(browser.browser, url);
        await waitForFrames(online.page, 2);
        assert.deepEqual(await buildsFetched(online.page), [next], 'every file of the new build');
        await waitForOfflineCopy(online.page);
        // The old build's cache goes once the new worker is in charge.
        await online.page.waitForFunction(async (name) => {
          const names = await caches.keys();
          return names.length === 1 && names[0] === name;
        }, { timeout: 10000, polling: 100 }, `pelora-${next}`);
        assert.deepEqual(online.problems, []);
        await online.page.close();
      } finally {
        await site.close();
      }
    });
  });
}
