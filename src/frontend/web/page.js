// The page around the program: the canvas at a whole scale in the window's palettes, and the
// browser's keys and clipboard handed to the program. drive.js keeps drive C:.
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
  keysChangingScreen: 0,
  stopped: null,         // the exit status when the program stopped for good
  wake: null,
  hostText: null,        // the browser's clipboard text as the last paste brought it
  clipOut: null,         // what the program copied during the current event
  pendingClip: null,     // a cut, copy or paste key waiting for its clipboard event
  noteStamp: null,
  ending: false,         // the drive is being stored after a run
  syncing: Promise.resolve(),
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
  context.drawImage(picture, 0, 0, WIDTH * page.scale, HEIGHT * page.scale);
}

// The largest whole scale in device pixels that fits the page beside the bar, so every screen
// pixel is the same square block.
function layout() {
  var ratio = window.devicePixelRatio || 1;
  var bar = document.getElementById('bar').offsetHeight;
  var room = Math.min((document.documentElement.clientWidth - 16) * ratio / WIDTH,
                      (window.innerHeight - bar - 16) * ratio / HEIGHT);
  page.scale = Math.max(1, Math.floor(room));
  canvas.width = WIDTH * page.scale;
  canvas.height = HEIGHT * page.scale;
  canvas.style.width = WIDTH * page.scale / ratio + 'px';
  canvas.style.height = HEIGHT * page.scale / ratio + 'px';
  document.getElementById('bar').style.width = canvas.style.width;
  draw();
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

page.waitKey = function(wakeUp) {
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

// Listened for on the canvas alone: the browser's shortcuts are taken only while it has the focus.
canvas.addEventListener('keydown', function(e) {
  if (!Module.calledRun || page.stopped !== null) return;
  var use = withStrings([e.key, e.code], function(key, code) { return Module._envtune_key(key, code, modifiers(e)); });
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
});

function clipboardKey(which) {
  page.clipOut = null;
  Module._envtune_clipboard_key(which);
  deliver();
}

CLIP_EVENTS.forEach(function(type, which) {
  document.addEventListener(type, function(e) {
    if (document.activeElement !== canvas) return;
    e.preventDefault();
    page.pendingClip = null;
    if (type === 'paste') page.hostText = e.clipboardData ? e.clipboardData.getData('text/plain') : null;
    clipboardKey(which);
    if (type !== 'paste' && page.clipOut !== null && e.clipboardData)
      e.clipboardData.setData('text/plain', page.clipOut);
  });
});

paletteChoice.addEventListener('change', function() { choosePalette(paletteChoice.value); canvas.focus(); });
window.addEventListener('resize', layout);

// --- the program --------------------------------------------------------------------------

var Module = {
  envtunePage: page,
  preRun: [],   // drive.js mounts drive C: here
  onRuntimeInitialized: function() {
    say('Click the screen and type: F10 accepts, then F3 (Yes) saves NOTE.ENV. Drop files here to add them to C:\\_DAT.');
    canvas.focus();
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

(function start() {
  var params = new URLSearchParams(location.search);
  var saved = null;
  try { saved = localStorage.getItem('envtune.palette'); } catch (e) { /* private mode */ }
  choosePalette(params.get('palette') || saved || 'lcd');
  layout();
})();
