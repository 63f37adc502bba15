// The page's sound: the game's own mixer makes every sample (48 kHz mono);
// this only streams them into Web Audio, mixing nothing itself. The audio
// context is made at the first press, as browsers require; an AudioWorklet
// plays where the page is a secure context, a ScriptProcessorNode elsewhere.

// The queue between the frames and the audio thread: at most about 42 ms
// kept (older samples dropped), a 5 ms fade out when it runs dry, is paused or
// muted, and back in when samples come again. Its source is also the
// worklet's, so both outputs behave alike.
function PeloraSoundQueue() {
  var capacity = 2000;
  var fade = 1 / 240;
  var chunks = [];
  var offset = 0;    // into chunks[0]
  var count = 0;
  var gain = 0;
  var held = 0;
  var muted = false;
  var paused = false;
  this.push = function (samples, mute) {
    paused = false;
    muted = mute;
    chunks.push(samples);
    count += samples.length;
    while (count > capacity && chunks.length > 1) {
      count -= chunks[0].length - offset;
      chunks.shift();
      offset = 0;
    }
  };
  this.pause = function () { paused = true; };
  this.pull = function (out) {
    for (var i = 0; i < out.length; i++) {
      var flowing = count > 0 && !paused;
      if (flowing) {
        held = chunks[0][offset++] / 32768;
        count--;
        if (offset === chunks[0].length) {
          chunks.shift();
          offset = 0;
        }
      }
      gain = flowing && !muted ? Math.min(1, gain + fade) : Math.max(0, gain - fade);
      out[i] = held * gain;
    }
    if (paused && gain === 0) {
      chunks = [];
      offset = 0;
      count = 0;
    }
  };
}

Module.peloraAudio = (function () {
  var storageKey = 'pelora-mute';  // '1' muted, '0' not
  var audio = {
    output: 'none',  // 'worklet', 'script', or 'none' until the first press
    state: 'none',   // the context's state, as last seen
    starts: [],      // every sound the game started, by name (for the tests)
    pushed: 0,       // samples handed to the output
    muted: false,
  };
  var context = null;
  var send = null;   // hands a frame's samples to the output
  var pause = null;

  function log(message) { console.log('Pelora: ' + message); }

  function useScriptProcessor() {
    var queue = new PeloraSoundQueue();
    var node = context.createScriptProcessor(1024, 0, 1);
    node.onaudioprocess = function (e) { queue.pull(e.outputBuffer.getChannelData(0)); };
    node.connect(context.destination);
    send = function (samples, muted) { queue.push(samples, muted); };
    pause = function () { queue.pause(); };
    audio.output = 'script';
    log('sound through a ScriptProcessorNode at ' + context.sampleRate + ' Hz');
  }

  function useWorklet() {
    var source = PeloraSoundQueue.toString() +
      'class PeloraOut extends AudioWorkletProcessor {' +
      '  constructor() { super(); var q = this.queue = new PeloraSoundQueue();' +
      '    this.port.onmessage = function (e) {' +
      '      if (e.data === "pause") q.pause(); else q.push(e.data.samples, e.data.muted); }; }' +
      '  process(inputs, outputs) { this.queue.pull(outputs[0][0]); return true; }' +
      '}' +
      'registerProcessor("pelora-out", PeloraOut);';
    var url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    // Until the worklet is there, the frames' samples go unheard.
    send = function () {};
    pause = function () {};
    audio.output = 'worklet';
    return context.audioWorklet.addModule(url).then(function () {
      var node = new AudioWorkletNode(context, 'pelora-out',
                                      { numberOfInputs: 0, outputChannelCount: [1] });
      node.connect(context.destination);
      send = function (samples, muted) {
        node.port.postMessage({ samples: samples, muted: muted }, [samples.buffer]);
      };
      pause = function () { node.port.postMessage('pause'); };
      log('sound through an AudioWorklet at ' + context.sampleRate + ' Hz');
    }).catch(function (e) {
      log('no AudioWorklet (' + e + '): a ScriptProcessorNode instead');
      useScriptProcessor();
    });
  }

  // At a press: the context made or woken, as the browser allows only then.
  function wake() {
    if (context === null) {
      var Context = window.AudioContext || window.webkitAudioContext;
      try {
        context = new Context({ sampleRate: 48000 });
      } catch (e) {
        log('no sound: the browser gives no audio context (' + e + ')');
        context = false;
        return;
      }
      context.onstatechange = function () { audio.state = context.state; };
      audio.state = context.state;
      if (window.isSecureContext && context.audioWorklet) {
        useWorklet();
      } else {
        useScriptProcessor();
      }
    }
    if (context && context.state === 'suspended') {
      context.resume().catch(function (e) { log('the sound stays off: ' + e); });
    }
  }

  // Drawn, not a character: the page's fonts may lack any speaker sign.
  var speaker = '<path d="M3 9h4l5-4v14l-5-4H3z" fill="currentColor"/>';
  var waves = '<path d="M15 8.5a5 5 0 0 1 0 7M17.5 6a8.5 8.5 0 0 1 0 12" fill="none" ' +
              'stroke="currentColor" stroke-width="2" stroke-linecap="round"/>';
  var cross = '<path d="M15 9l6 6M21 9l-6 6" stroke="currentColor" stroke-width="2" ' +
              'stroke-linecap="round"/>';

  function showMute(button) {
    var label = audio.muted ? 'Sound off' : 'Sound on';
    button.setAttribute('aria-label', label);
    button.innerHTML = '<svg viewBox="0 0 24 24" width="24" height="24" aria-hidden="true">' +
                       speaker + (audio.muted ? cross : waves) + '</svg>';
    button.setAttribute('aria-pressed', audio.muted ? 'true' : 'false');
  }

  function toggle() {
    audio.muted = Module._pelora_toggle_mute() !== 0;
    var button = document.getElementById('mute');
    if (button) showMute(button);
  }

  // The mute button: beside the full-screen one where the page has it.
  function addMuteButton() {
    var button = document.createElement('button');
    button.id = 'mute';
    button.type = 'button';
    button.title = 'Sound on or off (M)';
    // Its presses are not the game's.
    button.addEventListener('mousedown', function (e) { e.stopPropagation(); });
    button.addEventListener('click', function () {
      toggle();
      button.blur();
    });
    var beside = document.getElementById('fullscreen');
    if (beside && beside.parentNode) {
      beside.parentNode.insertBefore(button, beside.nextSibling);
    } else {
      button.style.cssText = 'position: absolute; top: 0.5em; right: 0.5em;';
      document.body.appendChild(button);
    }
    showMute(button);
  }

  audio.start = function () {
    audio.muted = Module._pelora_sound_muted() !== 0;
    ['mousedown', 'pointerdown', 'keydown', 'touchend'].forEach(function (type) {
      document.addEventListener(type, wake, true);
    });
    document.addEventListener('keydown', function (e) {
      if ((e.key === 'm' || e.key === 'M') && !e.repeat && !e.ctrlKey && !e.altKey && !e.metaKey) {
        toggle();
      }
    });
    // Hidden or unfocused, the game stops: fade now rather than run dry.
    document.addEventListener('visibilitychange', function () {
      if (document.hidden && pause) pause();
    });
    window.addEventListener('blur', function () { if (pause) pause(); });
    addMuteButton();
  };

  audio.push = function (samples, muted) {
    if (send === null) return;  // no context yet: nothing could be heard
    audio.pushed += samples.length;
    send(samples.slice(), muted);
  };

  audio.started = function (name) { audio.starts.push(name); };

  // -1 when nothing is stored (or storage is refused), else 0 or 1.
  audio.recallMute = function () {
    try {
      var value = localStorage.getItem(storageKey);
      if (value === '1' || value === '0') return Number(value);
      if (value !== null) log('the stored mute is neither 0 nor 1: the sound is on');
    } catch (e) {
      log('the browser\'s storage cannot be read: ' + e);
    }
    return -1;
  };

  audio.rememberMute = function (muted) {
    try {
      localStorage.setItem(storageKey, muted ? '1' : '0');
    } catch (e) {
      log('the mute cannot be kept in the browser\'s storage: ' + e);
    }
  };

  return audio;
})();
