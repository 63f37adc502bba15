// The page around the game: the canvas fitted to the screen, the pointer
// and the Space key read for the game, the load's progress, the page's
// buttons and the offline copy. Runs before pelora.js, which finds Module.
'use strict';

var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  var kWidth = 640;
  var kHeight = 480;
  var stage = document.getElementById('stage');
  var canvas = document.getElementById('canvas');
  var meta = document.querySelector('meta[name="pelora-build"]');
  // Set by the build script; a page built by CMake alone has none.
  var build = meta && /^[0-9a-f]+$/.test(meta.content) ? meta.content : '';
  var versioned = function (file) { return build ? file + '?v=' + build : file; };

  // Where the picture goes on width x height device pixels, by the rule the
  // desktop's full screen follows (core/screen_fit.h), asked of the game;
  // null until the game is there (the canvas is hidden until then).
  function fitRule(width, height) {
    if (!Module.calledRun || !Module._pelora_fit) return null;
    var i = Module._pelora_fit(width, height) >> 2;
    return {
      left: HEAP32[i], top: HEAP32[i + 1], width: HEAP32[i + 2], height: HEAP32[i + 3],
      smooth: HEAP32[i + 4] !== 0,
    };
  }

  // Where the picture is, in device pixels from the stage's corner, and the
  // stage's own size and the ratio it was counted at.
  var layout = {
    ratio: 1, width: 0, height: 0,
    fit: { left: 0, top: 0, width: kWidth, height: kHeight, smooth: false },
  };

  function placeCanvas(deviceWidth, deviceHeight) {
    var ratio = window.devicePixelRatio || 1;
    var fit = fitRule(deviceWidth, deviceHeight);
    if (!fit) return;
    layout = { ratio: ratio, width: deviceWidth, height: deviceHeight, fit: fit };
    var style = canvas.style;
    style.left = fit.left / ratio + 'px';
    style.top = fit.top / ratio + 'px';
    style.width = fit.width / ratio + 'px';
    style.height = fit.height / ratio + 'px';
    canvas.classList.toggle('smooth', fit.smooth);
  }

  // The stage in device pixels: its CSS size at the current ratio. (The
  // browser's own count of its device pixels ignores an emulated ratio.)
  function fitStage() {
    var ratio = window.devicePixelRatio || 1;
    var box = stage.getBoundingClientRect();
    placeCanvas(Math.round(box.width * ratio), Math.round(box.height * ratio));
  }
  if (typeof ResizeObserver === 'function') new ResizeObserver(fitStage).observe(stage);
  // A new ratio (zoom, a move to another screen) need not change the CSS
  // size, so it is watched by itself.
  (function watchRatio() {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      fitStage();
      watchRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed, { once: true });
  })();
  window.addEventListener('resize', function () { fitStage(); });
  window.addEventListener('orientationchange', function () { fitStage(); });
  fitStage();

  // The pointer and the keys, as the game reads them: the position in
  // back-buffer pixels, the buttons held (the kit's bits: 1 left, 2 right,
  // 4 middle, 8 and 16 the side buttons, as the DOM's mask) and those
  // pressed since the game last took them, so that a press and release
  // between two steps is still seen.
  var input = { x: 0, y: 0, pointer: 0, space: false, pressed: 0 };
  // A press that began on the game (the picture or its bars): its buttons
  // are the game's until the last is let go. Presses elsewhere (the page's
  // buttons, a form) are not.
  var owned = false;
  var kButtonBits = [1, 4, 2, 8, 16];  // by the DOM's button number

  // Back-buffer pixel of a client coordinate, as the desktop maps its
  // window's pixels: outside the picture it lies outside 0..639 likewise.
  // (Rounded to 1/256 device pixel first, so that float noise in the
  // client coordinate cannot move it across a pixel's edge.)
  function toBuffer(client, origin, size, pixels) {
    var device = Math.round(client * layout.ratio * 256) / 256 - origin;
    return Math.floor(device * pixels / size);
  }
  function stageOrigin() {
    var r = stage.getBoundingClientRect();
    return { x: Math.round(r.left * layout.ratio), y: Math.round(r.top * layout.ratio) };
  }
  function movePointer(event) {
    var origin = stageOrigin();
    input.x = toBuffer(event.clientX, origin.x + layout.fit.left, layout.fit.width, kWidth);
    input.y = toBuffer(event.clientY, origin.y + layout.fit.top, layout.fit.height, kHeight);
  }
  function setPointerButtons(buttons) {
    buttons &= 31;
    input.pressed |= buttons & ~input.pointer;
    input.pointer = buttons;
  }
  function releasePointer() {
    input.pointer = 0;
    owned = false;
  }
  function releaseAll() {
    releasePointer();
    input.space = false;
  }

  var focused = false;
  function takeFocus() {
    if (focused && document.activeElement === canvas) return;
    focused = true;
    // An embedding page must not scroll to bring the game into view.
    canvas.focus({ preventScroll: true });
    window.focus();
  }

  var controls = document.getElementById('controls');
  stage.addEventListener('pointerdown', function (event) {
    // The page's buttons are not the game's.
    if (!event.isPrimary || controls.contains(event.target)) return;
    // Other buttons than the left: no middle-button scrolling or pasting.
    if (event.button !== 0) event.preventDefault();
    // Not cancelled: Chromium lets a frame see the release outside it only
    // when the press's own default went ahead (user-select and touch-action
    // keep it from selecting or scrolling).
    takeFocus();
    // Every event of the press comes here until it ends, wherever the
    // pointer goes: past the page's or an embedding frame's edge too.
    try {
      canvas.setPointerCapture(event.pointerId);
    } catch (e) {
      // A pointer the browser does not know (a synthetic event) has none.
    }
    movePointer(event);
    owned = true;
    input.pressed |= kButtonBits[event.button] || 0;
    setPointerButtons(event.buttons);
  });
  // Moves over the whole page, and a held press's chorded buttons and
  // release.
  var follow = function (event) {
    if (!event.isPrimary) return;
    movePointer(event);
    if (!owned) return;
    setPointerButtons(event.buttons);
    if (input.pointer === 0) owned = false;
  };
  document.addEventListener('pointermove', follow);
  document.addEventListener('pointerup', follow);
  document.addEventListener('pointercancel', function (event) {
    if (event.isPrimary) releasePointer();
  });
  canvas.addEventListener('lostpointercapture', releasePointer);
  // A release where the page cannot see it, and a click that took the
  // focus away, are not the game's.
  window.addEventListener('blur', function () {
    releaseAll();
    input.pressed = 0;
    focused = false;
  });
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      releaseAll();
      input.pressed = 0;
    }
  });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  stage.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // Space is the left button, for touchpads and for those who cannot hold
  // a mouse button down; the key's repeats change nothing.
  var typing = function (target) {
    return target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(target.tagName));
  };
  window.addEventListener('keydown', function (event) {
    if (event.code !== 'Space' || typing(event.target)) return;
    event.preventDefault();  // no scrolling
    if (event.repeat || input.space) return;
    input.space = true;
    input.pressed |= 1;
  });
  window.addEventListener('keyup', function (event) {
    if (event.code !== 'Space' || typing(event.target)) return;
    event.preventDefault();
    input.space = false;
  });

  // The controls: full screen where the browser allows it.
  var fullscreenButton = document.getElementById('fullscreen');
  var root = document.documentElement;
  var canFullscreen = document.fullscreenEnabled && root.requestFullscreen;
  if (canFullscreen) {
    fullscreenButton.hidden = false;
    fullscreenButton.addEventListener('click', function () {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        root.requestFullscreen({ navigationUI: 'hide' }).catch(function (e) {
          console.warn('Pelora: no full screen: ' + e);
        });
      }
    });
    document.addEventListener('fullscreenchange', function () {
      fullscreenButton.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
    });
  }

  // The load's progress: the bytes of pelora.wasm and pelora.data received
  // of their total, until the first picture replaces the bar.
  var progress = document.getElementById('progress');
  var progressBar = document.getElementById('progress-bar');
  var wasmBytes = { loaded: 0, total: 0 };
  var showing = false;
  function bytesLoaded() {
    var bytes = { loaded: wasmBytes.loaded, total: wasmBytes.total };
    var data = Module.dataFileDownloads || {};
    for (var name in data) {
      bytes.loaded += data[name].loaded;
      bytes.total += data[name].total;
    }
    return bytes;
  }
  function showProgress() {
    if (showing) return;
    var bytes = bytesLoaded();
    if (bytes.total > 0) progressBar.style.width = Math.min(100, 100 * bytes.loaded / bytes.total) + '%';
    requestAnimationFrame(showProgress);
  }
  showProgress();

  // pelora.wasm fetched here to count its bytes, still compiled as it comes.
  function fetchCounted(url) {
    return fetch(url, { credentials: 'same-origin' }).then(function (response) {
      if (!response.ok) throw new Error('HTTP ' + response.status + ' for ' + url);
      // Its size as served, else as built (a compressed answer's length
      // is not the bytes that come out of it).
      var length = Number(response.headers.get('Content-Length'));
      var encoded = response.headers.get('Content-Encoding');
      var built = Number(meta && meta.getAttribute('data-wasm-bytes'));
      if (length > 0 && !encoded) {
        wasmBytes.total = length;
      } else if (built > 0) {
        wasmBytes.total = built;
      }
      if (!response.body || typeof TransformStream !== 'function') return response;
      var counter = new TransformStream({
        transform: function (chunk, controller) {
          wasmBytes.loaded += chunk.byteLength;
          controller.enqueue(chunk);
        },
      });
      return new Response(response.body.pipeThrough(counter), {
        headers: { 'Content-Type': 'application/wasm' },
      });
    });
  }

  Module.locateFile = function (file, prefix) { return prefix + versioned(file); };
  Module.instantiateWasm = function (imports, receive) {
    var url = Module.locateFile('pelora.wasm', '');
    var whole = function (response) {
      return response.arrayBuffer().then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports);
      });
    };
    fetchCounted(url).then(function (response) {
      if (!WebAssembly.instantiateStreaming) return whole(response);
      return WebAssembly.instantiateStreaming(response, imports);
    }).then(function (result) {
      receive(result.instance, result.module);
    }).catch(function (e) {
      document.getElementById('status').textContent = 'Pelora could not be loaded: ' + e.message;
      console.error('Pelora: the game could not be loaded: ' + e);
    });
    return {};
  };

  // The game is there: the canvas can be placed by its rule.
  Module.onRuntimeInitialized = function () { fitStage(); };

  // What the kit asks of the page.
  Module.peloraPage = {
    // The input since the last call, into four ints at HEAP32[at >> 2]:
    // x, y, the buttons held and those pressed meanwhile.
    takeInput: function (at) {
      var i = at >> 2;
      HEAP32[i] = input.x;
      HEAP32[i + 1] = input.y;
      HEAP32[i + 2] = input.pointer | (input.space ? 1 : 0);
      HEAP32[i + 3] = input.pressed;
      input.pressed = 0;
    },
    // The first picture is up: the bar goes.
    shown: function () {
      if (showing) return;
      showing = true;
      progress.hidden = true;
      document.body.classList.add('playing');
    },
    // Said once, where the player sees it.
    notice: function (text) {
      var line = document.getElementById('notice');
      if (line.textContent) return;
      line.textContent = text;
      line.hidden = false;
    },
    // For the tests: where the picture is, what was loaded.
    layout: function () { return layout; },
    bytesLoaded: bytesLoaded,
    input: input,
  };

  // The offline copy, where the browser keeps one (https or localhost).
  // A sandboxed frame refuses even the question.
  if (window.isSecureContext && build) {
    window.addEventListener('load', function () {
      try {
        navigator.serviceWorker.register('sw.js').catch(function (e) {
          console.warn('Pelora: no offline copy: ' + e);
        });
      } catch (e) {
        console.warn('Pelora: no offline copy: ' + e);
      }
    });
  }

  var script = document.createElement('script');
  script.src = versioned('pelora.js');
  script.async = false;
  document.body.appendChild(script);
})();
