// The page around the program: the canvas at a whole scale, the keys and the clipboard of the
// browser handed to the program, drive C: kept in the browser's storage (IndexedDB), NOTE.ENV
// offered as a download after a save, files added to C:\_DAT, and a reset of the drive.
'use strict';

var DRIVE = '/c';
var WIDTH = 640, HEIGHT = 200;
// The window's palettes: the palmtop's grey-green glass in a dark bezel, or black on white.
var PALETTES = {
  lcd: { off: [0xA7, 0xB3, 0x96], on: [0x23, 0x2A, 0x26] },
  plain: { off: [0xFF, 0xFF, 0xFF], on: [0x00, 0x00, 0x00] },
};
// DOS lists only the names that fit 8.3, so only those are taken into C:\_DAT.
var DOS_NAME = /^[A-Za-z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Za-z0-9!#$%&'()@^_`{}~-]{1,3})?$/;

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

function findFile(folder, name) {
  try {
    var names = FS.readdir(folder);
    for (var i = 0; i < names.length; ++i)
      if (names[i].toUpperCase() === name) return folder + '/' + names[i];
  } catch (e) { /* no such folder */ }
  return null;
}

function stampOf(path) {
  if (!path) return null;
  try { return FS.stat(path).mtime.getTime(); } catch (e) { return null; }
}

function fileLink(path, name) {
  var a = document.createElement('a');
  a.textContent = name;
  a.href = '#';
  a.addEventListener('click', function(e) { e.preventDefault(); download(path, name); });
  return a;
}

function download(path, name) {
  var url = URL.createObjectURL(new Blob([FS.readFile(path)], { type: 'application/octet-stream' }));
  var a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
}

// One write-back to IndexedDB at a time, in the order asked.
function syncDrive() {
  page.syncing = page.syncing.then(function() {
    return new Promise(function(done) {
      FS.syncfs(false, function(error) {
        if (error) say('Drive C: could not be stored in this browser (' + error + ').');
        done();
      });
    });
  });
  return page.syncing;
}

page.runStarted = function() {
  page.noteStamp = stampOf(findFile(DRIVE + '/_DAT', 'NOTE.ENV'));
};

// A NOTE.ENV newer than at the start is the question's Yes: offer it, and keep the drive.
page.runEnded = function() {
  page.runs++;
  page.ending = true;
  var note = findFile(DRIVE + '/_DAT', 'NOTE.ENV');
  var stamp = stampOf(note);
  if (note && stamp !== page.noteStamp) {
    var size = FS.stat(note).size;
    download(note, 'NOTE.ENV');
    var cfg = findFile(DRIVE, 'ENVTUNE.CFG');
    say('Saved: NOTE.ENV (' + size + ' bytes) is offered as a download; copy it to C:\\_DAT on the palmtop.' +
        (cfg ? ' Also:' : ''), cfg ? fileLink(cfg, 'envtune.cfg') : null);
  }
  return syncDrive().then(function() { page.ending = false; });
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

// --- files for C:\_DAT, and the reset -----------------------------------------------------

function addFiles(files) {
  var added = [], refused = [];
  var reads = Array.prototype.map.call(files, function(file) {
    if (!DOS_NAME.test(file.name)) {
      refused.push(file.name);
      return Promise.resolve();
    }
    return file.arrayBuffer().then(function(data) {
      try { FS.mkdir(DRIVE + '/_DAT'); } catch (e) { /* there already */ }
      // DOS names are the same in any case, so a file of that name is replaced.
      var path = findFile(DRIVE + '/_DAT', file.name.toUpperCase()) || DRIVE + '/_DAT/' + file.name;
      try {
        FS.writeFile(path, new Uint8Array(data));
        added.push(file.name.toUpperCase());
      } catch (e) {
        refused.push(file.name);   // a folder of that name
      }
    }, function() { refused.push(file.name); });
  });
  return Promise.all(reads).then(function() {
    var text = added.length ? 'Added to C:\\_DAT: ' + added.join(', ') + '.' : '';
    if (refused.length)
      text += (text ? ' ' : '') + 'Not added (not an 8.3 DOS name, unreadable, or a folder of that name): ' + refused.join(', ') + '.';
    say(text);
    return syncDrive();
  });
}

document.addEventListener('dragover', function(e) {
  e.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', function() { document.body.classList.remove('dragging'); });
document.addEventListener('drop', function(e) {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (e.dataTransfer && e.dataTransfer.files.length) addFiles(e.dataTransfer.files);
  canvas.focus();
});
document.getElementById('files').addEventListener('change', function(e) {
  addFiles(e.target.files).then(function() { e.target.value = ''; });
  canvas.focus();
});

function removeTree(path) {
  FS.readdir(path).forEach(function(name) {
    if (name === '.' || name === '..') return;
    var child = path + '/' + name;
    if (FS.isDir(FS.stat(child).mode)) {
      removeTree(child);
      FS.rmdir(child);
    } else {
      FS.unlink(child);
    }
  });
}

document.getElementById('reset').addEventListener('click', function() {
  if (!confirm('Reset drive C:? Its files (NOTE.ENV, envtune.cfg, the files added to C:\\_DAT) are ' +
               'deleted from this browser.')) return;
  removeTree(DRIVE);
  syncDrive().then(function() { location.reload(); });
});

paletteChoice.addEventListener('change', function() { choosePalette(paletteChoice.value); canvas.focus(); });
window.addEventListener('resize', layout);

// --- the program --------------------------------------------------------------------------

var Module = {
  envtunePage: page,
  preRun: [function() {
    FS.mkdir(DRIVE);
    FS.mount(IDBFS, {}, DRIVE);
    addRunDependency('drive C');
    FS.syncfs(true, function(error) {
      if (error) say('Drive C: could not be read from this browser\'s storage (' + error + ').');
      removeRunDependency('drive C');
    });
  }],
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
