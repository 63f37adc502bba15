// The page's half of the browser backend, run before the program starts:
// the one-game rule, the saved record's storage, the canvas. page.js has
// set up the page around it.
Module['canvas'] = document.getElementById('canvas');

// The record, savedata.dat: three little-endian binary32 values, the middle
// one best_x, smaller is better; a missing value reads as the start value.
var peloraRecordFile = '/persist/savedata.dat';
var peloraRecordCopyKey = 'pelora-savedata';  // its copy in localStorage, as hex
var peloraStartBestX = -9700;

// The 12 bytes the game reads from bytes (start values under a short file).
function peloraRecordImage(bytes) {
  var image = new Uint8Array(12);
  var view = new DataView(image.buffer);
  for (var i = 0; i < 12; i += 4) view.setFloat32(i, peloraStartBestX, true);
  if (bytes) image.set(bytes.subarray(0, 12));
  return image;
}

// best_x as the game takes it: a value that is not finite is the start value.
function peloraBestX(image) {
  var value = new DataView(image.buffer, image.byteOffset, 12).getFloat32(4, true);
  return isFinite(value) ? value : peloraStartBestX;
}

// Puts other's best_x into image where it is the better; image's other bytes
// stay. True when it did.
function peloraTakeBetterBest(image, other) {
  if (!other || !(peloraBestX(other) < peloraBestX(image))) return false;
  new DataView(image.buffer, image.byteOffset, 12).setFloat32(4, peloraBestX(other), true);
  return true;
}

// The copy in localStorage, or null when there is none or it is unusable.
function peloraReadRecordCopy() {
  var text = null;
  try {
    text = localStorage.getItem(peloraRecordCopyKey);
  } catch (e) {
    console.warn('Pelora: the browser\'s storage cannot be read: ' + e);
    return null;
  }
  if (text === null) return null;
  if (!/^[0-9a-f]{24}$/.test(text)) {
    console.warn('Pelora: the record\'s copy in the browser\'s storage is damaged (' +
                 JSON.stringify(text.slice(0, 40)) + '); the stored file is used');
    return null;
  }
  var bytes = new Uint8Array(12);
  for (var i = 0; i < 12; i++) bytes[i] = parseInt(text.substr(2 * i, 2), 16);
  return bytes;
}

function peloraWriteRecordCopy(image) {
  var text = '';
  for (var i = 0; i < 12; i++) text += (image[i] < 16 ? '0' : '') + image[i].toString(16);
  try {
    localStorage.setItem(peloraRecordCopyKey, text);
    return true;
  } catch (e) {
    console.warn('Pelora: the record\'s copy cannot be kept in the browser\'s storage: ' + e);
    return false;
  }
}

// At start-up, once the stored folder is read: the better of the file and
// the copy into both, the file's other bytes as they are. The copy wins
// where the tab that saved it was closed before its folder was written back.
function peloraSettleRecord() {
  var file = null;
  try {
    file = FS.readFile(peloraRecordFile);
  } catch (e) {
    if (!(e instanceof FS.ErrnoError) || e.errno !== 44 /* ENOENT */) {
      console.warn('Pelora: the stored record cannot be read: ' + e);
      return;
    }
  }
  var copy = peloraReadRecordCopy();
  var image = file ? peloraRecordImage(file) : copy;
  if (!image) return;
  if (!file || peloraTakeBetterBest(image, copy)) {
    // Only this tab's memory: the folder is written back at the next save.
    FS.writeFile(peloraRecordFile, image);
  }
  var same = copy && copy.every(function (b, i) { return b === image[i]; });
  if (!same) peloraWriteRecordCopy(image);
}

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
    if (Module.peloraPage) Module.peloraPage.shown();
    p.frames = frames;
    p.stepMsTotal = stepMsTotal;
    if (frames > 0 && p.firstFrameMs < 0) p.firstFrameMs = performance.now();
  },
  // The stored record's bytes, or null: for the page's tests.
  storedRecord: function () {
    try { return Array.from(FS.readFile(peloraRecordFile)); } catch (e) { return null; }
  },
  refuse: function () {
    document.getElementById('status').textContent =
      'Pelora is already running in another tab of this browser.';
    document.body.classList.add('refused');
  },
  // A save's 12 bytes, just before they go to the file: a better best_x
  // that another tab stored meanwhile is kept, and the result is copied to
  // localStorage at once, which a closed tab cannot lose. False when the
  // copy could not be kept.
  keepRecord: function (image) {
    peloraTakeBetterBest(image, peloraReadRecordCopy());
    return peloraWriteRecordCopy(image);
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

// One game per browser without navigator.locks (plain http on any host but
// localhost): a starting tab asks the others over a BroadcastChannel and
// plays if none says it plays. The playing tab answers from its message
// handler, which runs in a hidden tab too; nothing hangs on its timers.
var peloraChannelName = 'pelora-game';
var peloraAskMs = 400;

// A playing tab answers every question, whichever way it got the game.
function peloraAnswerAsks(channel) {
  channel = channel || new BroadcastChannel(peloraChannelName);
  channel.onmessage = function (event) {
    if (event.data && event.data.ask) channel.postMessage({ taken: event.data.ask });
  };
}

function peloraAskOtherTabs(done) {
  var channel = new BroadcastChannel(peloraChannelName);
  // Two tabs asking at once: the one that asked first plays.
  var key = [performance.timeOrigin + performance.now(), Math.random()];
  var first = function (a, b) { return a[0] < b[0] || (a[0] === b[0] && a[1] < b[1]); };
  var asking = true;
  var timer = 0;
  function finish(owns) {
    asking = false;
    clearTimeout(timer);
    if (owns) {
      peloraAnswerAsks(channel);
    } else {
      channel.close();
    }
    done(owns);
  }
  channel.onmessage = function (event) {
    var message = event.data || {};
    if (!asking) return;
    if (message.ask) {
      if (first(key, message.ask)) {
        channel.postMessage({ taken: message.ask });
      } else {
        finish(false);
      }
    } else if (message.taken && message.taken[0] === key[0] && message.taken[1] === key[1]) {
      finish(false);
    }
  };
  channel.postMessage({ ask: key });
  timer = setTimeout(function () { if (asking) finish(true); }, peloraAskMs);
  // A page kept for the back button has not answered meanwhile: coming
  // back, it starts afresh and asks again.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) location.reload();
  });
}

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
    if (error) {
      // Site data blocked, or a sandboxed frame: the game plays all the same.
      console.warn('Pelora: no stored record could be read: ' + error);
      Module.pelora.storageRefused = true;
      if (Module.peloraPage) {
        Module.peloraPage.notice('Your best distance will not be kept: this browser refuses the page its storage.');
      }
    }
    peloraSettleRecord();
    removeRunDependency('pelora-storage');
  });

  addRunDependency('pelora-lock');
  function decided(owns) {
    Module['pelora'].ownsGame = owns;
    removeRunDependency('pelora-lock');
  }
  // The lock lives as long as this page. A page being reloaded may still
  // hold it for a moment, so ask a few times.
  var tries = 0;
  function withoutLocks() {
    try {
      peloraAskOtherTabs(decided);
    } catch (e) {
      // No way to ask: play; a save still keeps the better record.
      console.warn('Pelora: this browser cannot tell whether another tab plays: ' + e);
      decided(true);
    }
  }
  // A sandboxed frame has locks that refuse every request.
  function refused(e) {
    console.warn('Pelora: no lock for the game (' + e + '); asking the other tabs');
    withoutLocks();
  }
  function ask() {
    var request;
    try {
      request = navigator.locks.request('pelora-game', { ifAvailable: true }, function (lock) {
        if (lock) {
          if (typeof BroadcastChannel === 'function') peloraAnswerAsks();
          decided(true);
          return new Promise(function () {});  // held until the page goes
        }
        if (++tries < 4) {
          setTimeout(ask, 250);
        } else {
          decided(false);
        }
      });
    } catch (e) {
      refused(e);
      return;
    }
    request.catch(refused);
  }
  if (navigator.locks) {
    ask();
  } else {
    withoutLocks();
  }
});
