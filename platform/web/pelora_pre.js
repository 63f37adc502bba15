// The page's half of the browser backend, run before the program starts:
// the one-copy lock, the saved record's storage, the canvas.
Module['canvas'] = document.getElementById('canvas');
Module['pelora'] = {
  ownsGame: false,
  frames: 0,
  stepMsTotal: 0,
  firstFrameMs: -1,  // performance.now() when the first frame was shown
  image: null,
  context: null,
  syncing: false,
  syncAgain: false,
  put: function (rgba, width, height, frames, stepMsTotal) {
    var p = Module['pelora'];
    if (!p.context) p.context = Module['canvas'].getContext('2d', { alpha: false });
    if (!p.image) p.image = p.context.createImageData(width, height);
    p.image.data.set(rgba);
    p.context.putImageData(p.image, 0, 0);
    p.frames = frames;
    p.stepMsTotal = stepMsTotal;
    if (frames > 0 && p.firstFrameMs < 0) p.firstFrameMs = performance.now();
  },
  // The stored record's bytes, or null: for the page's tests.
  storedRecord: function () {
    try { return Array.from(FS.readFile('/persist/savedata.dat')); } catch (e) { return null; }
  },
  refuse: function () {
    document.getElementById('status').textContent =
      'Pelora is already running in another tab of this browser.';
    document.body.classList.add('refused');
  },
  // One write-back at a time; a save during one is written by the next.
  syncSaves: function () {
    var p = Module['pelora'];
    if (p.syncing) {
      p.syncAgain = true;
      return;
    }
    p.syncing = true;
    FS.syncfs(false, function (error) {
      p.syncing = false;
      if (error) console.warn('Pelora: the record could not be stored: ' + error);
      if (p.syncAgain) {
        p.syncAgain = false;
        p.syncSaves();
      }
    });
  },
};

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The game's folder: pictures (preloaded), Log.txt, and savedata.dat as a
  // link into the stored folder, which the save's safe replace follows.
  try { FS.mkdir('/pelora'); } catch (e) {}
  FS.mkdir('/persist');
  FS.mount(IDBFS, {}, '/persist');
  FS.symlink('/persist/savedata.dat', '/pelora/savedata.dat');
  FS.chdir('/pelora');

  addRunDependency('pelora-storage');
  FS.syncfs(true, function (error) {
    if (error) console.warn('Pelora: no stored record could be read: ' + error);
    removeRunDependency('pelora-storage');
  });

  // One game per browser: the lock lives as long as this page. A page
  // being reloaded may still hold it for a moment, so ask a few times.
  addRunDependency('pelora-lock');
  var tries = 0;
  function ask() {
    navigator.locks.request('pelora-game', { ifAvailable: true }, function (lock) {
      if (lock) {
        Module['pelora'].ownsGame = true;
        removeRunDependency('pelora-lock');
        return new Promise(function () {});  // held until the page goes
      }
      if (++tries < 4) {
        setTimeout(ask, 250);
      } else {
        removeRunDependency('pelora-lock');
      }
    });
  }
  if (navigator.locks) {
    ask();
  } else {
    // Without the lock interface there is no safe check: play.
    Module['pelora'].ownsGame = true;
    removeRunDependency('pelora-lock');
  }
});
