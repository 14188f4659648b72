// The page around the program: the canvas at a whole scale in the window's palettes, the
// browser's keys, a soft keyboard's text and the on-screen palmtop keys handed to the program,
// its clipboard, and the screen's text for screen readers. drive.js keeps drive C:.
'use strict';

var WIDTH = 640, HEIGHT = 200;
// The window's palettes: the palmtop's grey-green glass in a dark bezel, or black on white.
var PALETTES = {
  lcd: { off: [0xA7, 0xB3, 0x96], on: [0x23, 0x2A, 0x26] },
  plain: { off: [0xFF, 0xFF, 0xFF], on: [0x00, 0x00, 0x00] },
};

var canvas = document.getElementById('screen');
var context = canvas.getContext('2d');
var statusLine = document.getElementById('status');
var paletteChoice = document.getElementById('palette');
var typing = document.getElementById('typing');
var screenTextBox = document.getElementById('screen-text');
var focusLine = document.getElementById('focus');
var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)');
var picture = document.createElement('canvas');
picture.width = WIDTH;
picture.height = HEIGHT;
var pictureContext = picture.getContext('2d');
var pixels = pictureContext.createImageData(WIDTH, HEIGHT);

var page = {
  bits: null,            // the last screen the program presented, 80 bytes a row
  scale: 1,
  palette: 'lcd',
  presents: 0,
  waiting: false,        // the program waits for a key
  runs: 0,               // runs of the program that have ended
  keysShownAtOnce: 0,    // keys whose result was on the canvas before their handler returned
  docked: false,         // the keys sit above a soft keyboard
  scrolledTo: 0,         // where the page was before they did
  keysChangingScreen: 0,
  stopped: null,         // the exit status when the program stopped for good
  wake: null,
  hostText: null,        // the browser's clipboard text as the last paste brought it
  clipOut: null,         // what the program copied during the current event
  pendingClip: null,     // a cut, copy or paste key waiting for its clipboard event
  ending: false,         // the drive is being stored after a run
  syncing: Promise.resolve(),
  altHeld: false,        // the on-screen Alt, for the next key
  typed: '',             // the editable element's text as last seen
  composing: false,      // an input method composes in it
  screenLines: [],
  focusText: '',
};

function say(text, link) {
  statusLine.textContent = text;
  if (link) {
    statusLine.appendChild(document.createTextNode(' '));
    statusLine.appendChild(link);
  }
}

// --- the screen ---------------------------------------------------------------------------

function draw() {
  if (!page.bits) return;
  var colours = PALETTES[page.palette], data = pixels.data;
  for (var i = 0, p = 0; i < page.bits.length; ++i) {
    var byte = page.bits[i];
    for (var bit = 7; bit >= 0; --bit, p += 4) {
      var c = (byte >> bit) & 1 ? colours.on : colours.off;
      data[p] = c[0]; data[p + 1] = c[1]; data[p + 2] = c[2]; data[p + 3] = 255;
    }
  }
  pictureContext.putImageData(pixels, 0, 0);
  context.imageSmoothingEnabled = false;
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
}

// The canvas takes the scale that index.html's layoutScreen() chooses, before the first paint
// and on every change of the window.
function layout() {
  page.scale = layoutScreen();
  draw();
  followKeyboard();
}

// A soft keyboard narrows the visual viewport, not the page: the keys and the status line are
// then docked just above it, and the screen kept in view above them.
function followKeyboard() {
  var view = window.visualViewport;
  if (!view) return;
  var hidden = Math.max(0, window.innerHeight - view.height - view.offsetTop);
  var up = hidden > 100 && document.activeElement === typing;
  // The page goes back to where it was once the keyboard is down again.
  if (up && !page.docked) page.scrolledTo = window.scrollY;
  if (!up && page.docked) window.scrollTo(0, page.scrolledTo);
  page.docked = up;
  document.body.classList.toggle('keyboard', up);
  document.body.style.setProperty('--keyboard', up ? hidden + 'px' : '0px');
  if (up) {
    var top = canvas.getBoundingClientRect().top;
    if (top < view.offsetTop || top > view.offsetTop + view.height / 3) window.scrollBy(0, top - view.offsetTop - 4);
  }
}
if (window.visualViewport) {
  window.visualViewport.addEventListener('resize', followKeyboard);
  window.visualViewport.addEventListener('scroll', followKeyboard);
}

function choosePalette(name) {
  page.palette = PALETTES[name] ? name : 'lcd';
  paletteChoice.value = page.palette;
  document.body.classList.toggle('plain', page.palette === 'plain');
  try { localStorage.setItem('envtune.palette', page.palette); } catch (e) { /* private mode */ }
  draw();
}

// --- the program's calls ------------------------------------------------------------------

page.present = function(bits) {
  page.bits = bits.slice();
  page.presents++;
  draw();
};

// Each line a paragraph, changed only where its text changed, there to be read; the focused
// place (with what a box newly drawn says) on its own, the one region that is announced.
page.screenText = function(text, focus) {
  // What the page has to add once (a run that ended without a save) comes before it.
  if (page.preface) {
    focus = page.preface + focus;
    page.preface = '';
  }
  var lines = text.split('\n');
  lines.pop();
  for (var i = 0; i < lines.length; ++i) {
    var p = screenTextBox.children[i];
    if (!p) {
      p = document.createElement('p');
      screenTextBox.appendChild(p);
    }
    if (p.textContent !== lines[i]) p.textContent = lines[i];
  }
  while (screenTextBox.children.length > lines.length) screenTextBox.lastChild.remove();
  page.screenLines = lines;
  if (focus !== page.focusText) {
    page.focusText = focus;
    focusLine.textContent = focus;
  }
};

page.waitKey = function(wakeUp) {
  // A new run that shows what the last one began with changes no text; the preface is heard all the same.
  if (page.preface) {
    focusLine.textContent = page.preface + page.focusText;
    page.preface = '';
  }
  page.wake = wakeUp;
  page.waiting = true;
};

// Runs the program until it waits again, inside the event that brought the key.
function deliver() {
  var wake = page.wake;
  if (!wake) return;
  page.wake = null;
  page.waiting = false;
  wake();
}

page.clipboardText = function() { return page.hostText; };

page.setClipboardText = function(text) {
  page.clipOut = text;
  page.hostText = text;
};

// --- keys and the clipboard ---------------------------------------------------------------

var KEY_BROWSER = 0, KEY_TAKEN = 1, KEY_CLIPBOARD = 2;
var CLIP_EVENTS = ['cut', 'copy', 'paste'];

function modifiers(e) {
  return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0) |
         (e.getModifierState && e.getModifierState('AltGraph') ? 16 : 0);
}

// The export is called as it is: ccall would take the sleeping program for a call of its own
// that went asleep and hand back a promise.
function withStrings(texts, use) {
  var pointers = texts.map(function(text) {
    var size = lengthBytesUTF8(text) + 1, p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
  });
  try {
    return use.apply(null, pointers);
  } finally {
    pointers.forEach(function(p) { _free(p); });
  }
}

// Ctrl+] (no palmtop key) takes the keys out of the screen to the page's own controls.
function leaveScreen(e) {
  if (!(e.ctrlKey && (e.key === ']' || e.code === 'BracketRight'))) return false;
  e.preventDefault();
  paletteChoice.focus();
  say('Keys go to the page now: Tab moves among its controls. Click the screen, or Tab back to it, to type into Envtune again.');
  return true;
}

function running() { return Module.calledRun && page.stopped === null && !page.driveLost; }

// One key to the program, which runs on until it waits again, inside the event that brought it.
function pressKey(key, code, modifiers) {
  if (page.altHeld) {
    modifiers |= 4;
    releaseAlt();
  }
  return withStrings([key, code], function(k, c) { return Module._envtune_key(k, c, modifiers); });
}

// Listened for on the screen and its editable element alone: the browser's shortcuts are taken
// only while one of them has the focus.
function keyDown(e) {
  if (leaveScreen(e) || !running()) return;
  // Characters typed into the editable element arrive with its input event, once.
  if (e.target === typing && (e.isComposing || e.key === 'Unidentified' || e.key === 'Process' ||
                              (e.key.length === 1 && !e.ctrlKey && !e.altKey && !page.altHeld))) return;
  var use = pressKey(e.key, e.code, modifiers(e));
  if (use === KEY_BROWSER) return;
  if (use >= KEY_CLIPBOARD) {
    // The browser's clipboard event follows in this task; where it does not (a key the browser
    // has no clipboard meaning for here), the key still reaches the program.
    var which = use - KEY_CLIPBOARD;
    page.pendingClip = which;
    setTimeout(function() {
      if (page.pendingClip !== which) return;
      page.pendingClip = null;
      clipboardKey(which);
      if (which < 2 && page.clipOut !== null && navigator.clipboard)
        navigator.clipboard.writeText(page.clipOut).catch(function() {});
    }, 0);
    return;
  }
  e.preventDefault();
  var before = page.presents;
  deliver();
  if (page.presents !== before) page.keysShownAtOnce++;
  if (e.target === typing) startTyping();
}
canvas.addEventListener('keydown', keyDown);
typing.addEventListener('keydown', keyDown);

// What a soft keyboard or an input method changed in the element, as the keys that make the
// same change at the program's cursor: Backspace for each character taken back at the end,
// then the new ones. Whatever the caret, a selection or an input method did, text typed before
// is never sent again: the element is emptied back to its start after each change (while no
// composition runs) and whenever the keys go elsewhere. It starts with a space, so that a soft
// keyboard's Backspace has something to take back.
var TYPED_START = ' ';

function startTyping() {
  page.typed = TYPED_START;
  if (typing.value !== TYPED_START) typing.value = TYPED_START;
  if (document.activeElement === typing) typing.setSelectionRange(1, 1);
}

function typed(composing) {
  var now = typing.value, before = page.typed;
  var head = 0, tail = 0;
  while (head < now.length && head < before.length && now[head] === before[head]) ++head;
  while (tail < now.length - head && tail < before.length - head &&
         now[now.length - 1 - tail] === before[before.length - 1 - tail]) ++tail;
  page.typed = now;
  var inserted = now.slice(head, now.length - tail), removed = before.length - tail - head;
  // Only an edit at the end is at the program's cursor; the start is no typed text, taken
  // back only by a Backspace of its own.
  var backspaces = tail ? 0 : inserted ? removed - Math.max(0, Math.min(TYPED_START.length, before.length) - head) : removed;
  if (running()) {
    for (var n = backspaces; n > 0; --n) pressKey('Backspace', 'Backspace', 0);
    Array.from(inserted).forEach(function(ch) {
      if (ch === '\n') pressKey('Enter', 'Enter', 0);
      else pressKey(ch, '', 0);
    });
    deliver();
  }
  if (!composing) startTyping();
}

typing.addEventListener('input', function(e) { typed(e.isComposing); });
typing.addEventListener('compositionstart', function() { page.composing = true; });
typing.addEventListener('compositionend', function() {
  page.composing = false;
  typed(false);
});

// A tap or a long press moves the caret or selects; outside a composition the caret goes back
// to the end at once, so that a Backspace always has the start to take back.
function caretToEnd() {
  var end = typing.value.length;
  if (page.composing || document.activeElement !== typing) return;
  if (typing.selectionStart !== end || typing.selectionEnd !== end) typing.setSelectionRange(end, end);
}
document.addEventListener('selectionchange', caretToEnd);
typing.addEventListener('selectionchange', caretToEnd);

// Where the pointer is a finger, the screen is the editable element, so a tap opens the soft
// keyboard; elsewhere the canvas itself takes the keys.
function choosePointer() {
  var touch = coarse && coarse.matches;
  typing.classList.toggle('active', !!touch);
  typing.tabIndex = touch ? 0 : -1;
  canvas.tabIndex = touch ? -1 : 0;
}
typing.addEventListener('focus', function() {
  document.getElementById('stage').classList.add('typing');
  startTyping();
});
typing.addEventListener('blur', function() {
  document.getElementById('stage').classList.remove('typing');
  followKeyboard();
});

function screenTarget() { return coarse && coarse.matches ? typing : canvas; }

// --- the on-screen palmtop keys -------------------------------------------------------------

var KEY_NAMES = { Esc: 'Escape', Tab: 'Tab', Enter: 'Enter', Del: 'Delete', BS: 'Backspace',
                  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight' };
var altButton = null;

function releaseAlt() {
  page.altHeld = false;
  if (altButton) altButton.setAttribute('aria-pressed', 'false');
}

Array.prototype.forEach.call(document.querySelectorAll('#keys button'), function(button) {
  var name = button.textContent;
  if (name === 'Alt') altButton = button;
  // A tap leaves the focus where it was, so the soft keyboard stays open.
  button.addEventListener('pointerdown', function(e) { e.preventDefault(); });
  button.addEventListener('click', function() {
    if (!running()) return;
    if (name === 'Alt') {
      page.altHeld = !page.altHeld;
      button.setAttribute('aria-pressed', String(page.altHeld));
      return;
    }
    var key = KEY_NAMES[name] || name;
    startTyping();
    pressKey(key, key, 0);
    deliver();
  });
});

function clipboardKey(which) {
  page.clipOut = null;
  Module._envtune_clipboard_key(which);
  deliver();
}

CLIP_EVENTS.forEach(function(type, which) {
  document.addEventListener(type, function(e) {
    if (document.activeElement !== canvas && document.activeElement !== typing) return;
    e.preventDefault();
    page.pendingClip = null;
    if (type === 'paste') page.hostText = e.clipboardData ? e.clipboardData.getData('text/plain') : null;
    clipboardKey(which);
    if (type !== 'paste' && page.clipOut !== null && e.clipboardData)
      e.clipboardData.setData('text/plain', page.clipOut);
  });
});

paletteChoice.addEventListener('change', function() { choosePalette(paletteChoice.value); });
canvas.addEventListener('mousedown', function() { if (!(coarse && coarse.matches)) canvas.focus(); });
if (coarse && coarse.addEventListener) coarse.addEventListener('change', function() { choosePointer(); layout(); });
window.addEventListener('resize', layout);

// --- the program --------------------------------------------------------------------------

var Module = {
  envtunePage: page,
  preRun: [],   // drive.js mounts drive C: here
  onRuntimeInitialized: function() {
    if (coarse && coarse.matches)
      say('Tap the screen for the keyboard; the buttons are the palmtop\'s keys. F10 accepts, then F3 (Yes) saves NOTE.ENV.');
    else
      say('Click the screen and type: F10 accepts, then F3 (Yes) saves NOTE.ENV. Ctrl+] takes the keys out of the screen. ' +
          'Drop files here to add them to C:\\_DAT.');
    if (!(coarse && coarse.matches)) canvas.focus();
  },
  print: function(text) { console.log(text); },
  printErr: function(text) { console.warn(text); },
  quit: function(status, toThrow) {
    // main() hands back to the browser at its first sleep, which the runtime reports as an
    // end; the program goes on when it wakes.
    if (page.wake || page.ending) throw toThrow;
    page.stopped = status;
    page.wake = null;
    page.waiting = false;
    say('Envtune stopped (exit status ' + status + '). Reload the page to start it again.');
    throw toThrow;
  },
};

// The site's files kept for use without the server, where the browser allows it: over HTTPS or
// from this computer. A new version is fetched in the background and runs after a reload.
function keepOffline() {
  var offline = document.getElementById('offline');
  if (!window.isSecureContext || !('serviceWorker' in navigator)) {
    offline.textContent = 'This page runs without offline support: ' + (window.isSecureContext
      ? 'this browser keeps no copy of it here (a private window, or turned off in its settings).'
      : 'a browser keeps a page for use without its server, and installs it as an app, only when it comes over HTTPS ' +
        'or from this computer (localhost), and this one came from ' + location.host + ' over ' +
        location.protocol.replace(':', '').toUpperCase() + '.');
    offline.hidden = false;
    return;
  }
  var update = document.getElementById('update'), reloading = false;
  function offer(worker) {
    update.hidden = false;
    layout();
    document.getElementById('reload').onclick = function() {
      // Another tab's reload may have let the new build take over already.
      if (worker.state !== 'installed') return location.reload();
      reloading = true;
      worker.postMessage('take over');
    };
  }
  navigator.serviceWorker.addEventListener('controllerchange', function() { if (reloading) location.reload(); });
  // A new build found before this page looked (a reload checks at once) is installing or
  // waiting already; one found later is reported.
  function watch(worker) {
    if (!worker || !navigator.serviceWorker.controller) return;
    if (worker.state === 'installed') return offer(worker);
    worker.addEventListener('statechange', function() { if (worker.state === 'installed') offer(worker); });
  }
  navigator.serviceWorker.register('sw.js').then(function(registration) {
    watch(registration.waiting);
    watch(registration.installing);
    registration.addEventListener('updatefound', function() { watch(registration.installing); });
  }).catch(function(e) { console.warn('no offline copy: ' + e); });
}

(function start() {
  var params = new URLSearchParams(location.search);
  var saved = null;
  try { saved = localStorage.getItem('envtune.palette'); } catch (e) { /* private mode */ }
  choosePalette(params.get('palette') || saved || 'lcd');
  choosePointer();
  layout();
  keepOffline();
})();
