// What the page shows, set against the replays' pictures.
import assert from 'node:assert/strict';
import { readPng } from './png.mjs';
import { haveNative, runReplay } from './replay.mjs';

// The canvas's pixels in the page or frame the game is in.
export const canvasPixels = (frame) => frame.evaluate(() => {
  const canvas = document.getElementById('canvas');
  return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
});

// The replays' shots of frame 1 with the given record, pixel for pixel: the
// wasm tool's (the page's face), and the native one's (the installed face).
export function assertShowsFrameOne(pixels, record, what) {
  for (const kind of haveNative ? ['wasm', 'native'] : ['wasm']) {
    const shot = readPng(runReplay(kind, '0 0 0 shot\n', { record, shots: true }).shot(1));
    assert.equal(pixels.length, shot.rgba.length, what);
    let differing = 0;
    for (let i = 0; i < pixels.length; i++) differing += pixels[i] !== shot.rgba[i];
    assert.equal(differing, 0, `${what}: ${differing} bytes differ from the ${kind} replay's shot`);
  }
}
