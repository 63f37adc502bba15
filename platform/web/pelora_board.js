// The world board beside the canvas: after each landing, the throw's
// recording can be sent with a name. The board's address is the page's
// setting board.json beside it: {"address": null} for none (no panel),
// "" for the page's own origin (pelora-board serving the page answers so),
// or a board's URL elsewhere (which must allow this page's origin).
var peloraBoardNameKey = 'pelora-board-name';  // the name, remembered in localStorage
var peloraBoardNameMax = 20;  // code points, as the board counts them

// Why the board would refuse name, or null: 1 to 20 code points, none of
// them a control, format, private-use or lone surrogate.
function peloraBoardNameProblem(name) {
  var length = Array.from(name).length;
  if (length === 0) return 'Type a name first.';
  if (length > peloraBoardNameMax) {
    return 'The name is ' + length + ' characters long; the board takes at most ' +
           peloraBoardNameMax + '.';
  }
  if (/[\p{Cc}\p{Cf}\p{Co}\p{Cs}]/u.test(name)) {
    return 'The name holds an invisible or private character the board refuses.';
  }
  return null;
}

// The address with one trailing slash, so that paths can be added to it.
function peloraBoardBase(address) {
  if (address === '') return location.origin + '/';
  return address.replace(/\/*$/, '/');
}

Module['peloraBoard'] = {
  address: null,  // none until board.json names one
  throwText: null,  // the last landed throw's recording, and its distance
  distance: null,
  sending: false,
  panel: null,

  // The setting, read once at start-up; an unreadable one means no board.
  load: function () {
    var board = Module['peloraBoard'];
    fetch('board.json', { cache: 'no-store' })
      .then(function (response) { return response.ok ? response.json() : null; })
      .then(function (setting) {
        if (setting && typeof setting.address === 'string') board.address = setting.address;
        if (board.throwText !== null) board.show();
      })
      .catch(function (e) { console.warn('Pelora: no board setting (board.json): ' + e); });
  },

  // From the game, at each landing: recording is empty when the throw was
  // too long to send.
  landed: function (recording, distance) {
    var board = Module['peloraBoard'];
    board.throwText = recording;
    board.distance = distance;
    if (board.address !== null) board.show();
  },

  make: function () {
    var board = Module['peloraBoard'];
    var panel = document.createElement('form');
    panel.id = 'board';
    panel.setAttribute('style',
      'position: fixed; right: 1em; bottom: 1em; max-width: 22em; padding: 0.6em;' +
      'background: rgba(32, 32, 32, 0.92); border: 1px solid #555; font-size: 14px;');
    panel.innerHTML =
      '<div><span id="board-distance"></span></div>' +
      '<div style="margin: 0.4em 0"><input id="board-name" autocomplete="nickname" ' +
      'placeholder="your name" size="16"> ' +
      '<button id="board-send" type="submit">send to the world board</button></div>' +
      '<div id="board-line" role="status"></div>' +
      '<div><a id="board-link" target="_blank" rel="noopener" style="color: #9cf">' +
      'the world board</a></div>';
    // Clicks here are the panel's, not a catch or a throw for the game,
    // which listens on the whole document.
    ['mousedown', 'mouseup', 'pointerdown', 'pointerup', 'click'].forEach(function (type) {
      panel.addEventListener(type, function (e) { e.stopPropagation(); });
    });
    panel.querySelector('#board-link').href = peloraBoardBase(board.address) + 'board';
    var name = panel.querySelector('#board-name');
    try {
      name.value = localStorage.getItem(peloraBoardNameKey) || '';
    } catch (e) {}
    panel.addEventListener('submit', function (e) {
      e.preventDefault();
      board.send();
    });
    document.body.appendChild(panel);
    board.panel = panel;
  },

  show: function () {
    var board = Module['peloraBoard'];
    if (document.body.classList.contains('refused')) return;
    if (!board.panel) board.make();
    var p = board.panel;
    p.querySelector('#board-distance').textContent = 'Your throw: ' + board.distance + ' m';
    var sendable = board.throwText !== '';
    p.querySelector('#board-send').disabled = !sendable || board.sending;
    board.say(sendable ? '' : 'This throw took too long to send to the board.');
  },

  say: function (text) {
    Module['peloraBoard'].panel.querySelector('#board-line').textContent = text;
  },

  send: function () {
    var board = Module['peloraBoard'];
    if (board.sending || !board.throwText) return;
    var name = board.panel.querySelector('#board-name').value;
    var problem = peloraBoardNameProblem(name);
    if (problem) {
      board.say(problem);
      return;
    }
    try {
      localStorage.setItem(peloraBoardNameKey, name);
    } catch (e) {}
    var button = board.panel.querySelector('#board-send');
    var base = peloraBoardBase(board.address);
    var sent = board.throwText;
    board.sending = true;
    button.disabled = true;
    board.say('Sending…');
    var done = function (text) {
      board.sending = false;
      button.disabled = board.throwText === '';
      board.say(text);
    };
    fetch(base + 'api/v1/scores', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: name, recording: sent, distance: board.distance }),
    }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (body) {
        if (response.status === 201 || response.status === 200) {
          // Sent once: the same throw again would only find the same entry.
          if (board.throwText === sent) board.throwText = '';
          done('On the board at rank ' + body.rank + ' (' + body.distance + ' m).');
          return;
        }
        var why = body.error || body.message || response.statusText || 'no reason given';
        if (response.status === 429) {
          var wait = response.headers.get('Retry-After');
          why = 'too many sends from here' + (wait ? '; try again in ' + wait + ' s' : '');
        }
        done('The board refused the throw (' + response.status + '): ' + why);
      });
    }).catch(function (e) {
      done('The board at ' + base + ' cannot be reached; the game goes on.');
      console.warn('Pelora: sending to the board: ' + e);
    });
  },
};

Module['peloraBoard'].load();
