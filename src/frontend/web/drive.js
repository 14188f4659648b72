// Drive C: of the page: kept in the browser's storage (IndexedDB), NOTE.ENV offered as a
// download after a save, files added to C:\_DAT, and the reset. Loaded after page.js.
'use strict';

var DRIVE = '/c';
// DOS lists only the names that fit 8.3, so only those are taken into C:\_DAT.
var DOS_NAME = /^[A-Za-z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Za-z0-9!#$%&'()@^_`{}~-]{1,3})?$/;

var LOCK = 'envtune drive C:';
var channel = window.BroadcastChannel ? new BroadcastChannel('envtune') : null;
var notice = document.getElementById('notice');
var elsewhere = document.getElementById('elsewhere');

page.memoryOnly = false;   // the browser keeps nothing for the page: C: lives in memory
page.driveLost = false;    // another tab took drive C: over; this one writes it no more
page.releaseDrive = null;

// IndexedDB is missing or refused where cookies are blocked and in some private windows.
function storageUsable() {
  return new Promise(function(done) {
    var request;
    try {
      if (!window.indexedDB) return done(false);
      request = window.indexedDB.open('envtune-probe');
    } catch (e) {
      return done(false);
    }
    request.onsuccess = function() { request.result.close(); done(true); };
    request.onerror = function(e) { e.preventDefault(); done(false); };
  });
}

// Drive C: is held by one tab at a time, as the Web Locks API's lock; the holder keeps it until
// another tab asks for it. Resolves true once held, false when another tab holds it. `how` is
// the request's options: none to wait in turn, ifAvailable, or steal.
function holdDrive(how) {
  if (!navigator.locks) return Promise.resolve(true);
  return new Promise(function(held) {
    var got = false;
    navigator.locks.request(LOCK, how, function(lock) {
      if (!lock) {
        held(false);
        return null;
      }
      got = true;
      held(true);
      return new Promise(function(release) { page.releaseDrive = release; });
    }).catch(function() {
      // Taken from this tab without asking (it did not answer in time).
      if (got) driveGone();
      held(false);
    });
  });
}

function driveGone() {
  page.driveLost = true;
  page.waiting = false;
  say('Drive C: is now used in another tab, so this tab has stopped and writes nothing to it.');
  elsewhere.hidden = false;
}

// Asked by another tab: the writes under way are finished first, then the lock goes.
function giveDriveAway() {
  if (page.driveLost || !page.releaseDrive) return;
  driveGone();
  page.syncing.then(function() {
    page.releaseDrive();
    page.releaseDrive = null;
  });
}
if (channel) channel.onmessage = function(e) { if (e.data === 'want drive C:') giveDriveAway(); };

function takeDriveOver() {
  if (page.driveLost) {
    // A fresh start reads what the other tab wrote.
    try { sessionStorage.setItem('envtune.takeover', '1'); } catch (e) { /* private mode */ }
    location.reload();
    return null;
  }
  elsewhere.hidden = true;
  say('Taking drive C: over from the other tab…');
  if (channel) channel.postMessage('want drive C:');
  // A tab that does not answer (one the browser froze in the background) writes nothing
  // meanwhile; after a while the lock is taken from it.
  return Promise.race([holdDrive({}), new Promise(function(later) { setTimeout(later, 5000, 'late'); })])
    .then(function(held) { return held === 'late' ? holdDrive({ steal: true }) : held; });
}

function mountDrive() {
  FS.mount(IDBFS, {}, DRIVE);
  return new Promise(function(done) {
    FS.syncfs(true, function(error) {
      if (error) say('Drive C: could not be read from this browser\'s storage (' + error + ').');
      done();
    });
  });
}

function driveInMemory() {
  page.memoryOnly = true;
  notice.textContent = 'This browser keeps no storage for this page (cookies blocked, or a private window): ' +
    'drive C: lives in memory and nothing on it is kept once the page is closed. NOTE.ENV is still offered as a download after a save.';
  notice.hidden = false;
}

// This tab's hold on the stored drive: at once, after a moment (a reload of the holding tab
// lets go of the lock as the page goes), or when the user takes it over.
function holdStoredDrive() {
  var asked = false;
  try {
    asked = sessionStorage.getItem('envtune.takeover') === '1';
    sessionStorage.removeItem('envtune.takeover');
  } catch (e) { /* private mode */ }
  if (asked) return takeDriveOver();
  return holdDrive({ ifAvailable: true }).then(function(held) {
    return held || new Promise(function(later) { setTimeout(later, 300); }).then(function() {
      return holdDrive({ ifAvailable: true });
    });
  }).then(function(held) {
    if (held) return true;
    elsewhere.hidden = false;
    say('Drive C: is open in another tab. Use it there, or take it over here.');
    return new Promise(function(chosen) {
      document.getElementById('takeover').onclick = function() { chosen(takeDriveOver()); };
    });
  });
}

// The stored drive is read before the program starts, once this tab holds it.
Module.preRun.push(function() {
  FS.mkdir(DRIVE);
  addRunDependency('drive C');
  storageUsable().then(function(usable) {
    if (!usable) return driveInMemory();
    return holdStoredDrive().then(mountDrive);
  }).then(function() {
    document.getElementById('takeover').onclick = takeDriveOver;
    removeRunDependency('drive C');
  });
});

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

// One write-back to IndexedDB at a time, in the order asked; none from a tab that gave the drive
// away, or where the browser keeps nothing.
function syncDrive() {
  if (page.memoryOnly || page.driveLost) return page.syncing;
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

page.runStarted = function() {};

// The run's own write of C:\_DAT\NOTE.ENV (its host note "wrote /c/_DAT/note.env") is the
// question's Yes: offer the file, and keep the drive.
page.runEnded = function(notes) {
  page.runs++;
  page.ending = true;
  var wanted = (DRIVE + '/_DAT/NOTE.ENV').toUpperCase(), note = null;
  notes.split('\n').forEach(function(line) {
    var m = /^wrote (.*)$/.exec(line);
    if (m && m[1].toUpperCase() === wanted) note = m[1];
  });
  if (note && stampOf(note) !== null) {
    var size = FS.stat(note).size;
    download(note, 'NOTE.ENV');
    var cfg = findFile(DRIVE, 'ENVTUNE.CFG');
    say('Saved: NOTE.ENV (' + size + ' bytes) is offered as a download; copy it to C:\\_DAT on the palmtop ' +
        'under the name NOTE.ENV (a browser may call a second download NOTE(1).ENV).' + (cfg ? ' Also:' : ''),
        cfg ? fileLink(cfg, 'envtune.cfg') : null);
  }
  return syncDrive().then(function() { page.ending = false; });
};

// --- files for C:\_DAT, and the reset -----------------------------------------------------

function addFiles(files) {
  if (page.driveLost) return Promise.resolve();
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
  screenTarget().focus();
});

// The chooser is a button of its own, so the keyboard reaches it; the focus goes back to the
// screen whether files were picked or the chooser was cancelled.
var chooser = document.getElementById('files');
document.getElementById('add').addEventListener('click', function() {
  chooser.click();
  // Browsers without the cancel event give the window its focus back instead.
  window.addEventListener('focus', function back() {
    window.removeEventListener('focus', back);
    setTimeout(function() { if (document.activeElement === document.getElementById('add')) screenTarget().focus(); }, 300);
  });
});
chooser.addEventListener('cancel', function() { screenTarget().focus(); });
chooser.addEventListener('change', function(e) {
  addFiles(e.target.files).then(function() { e.target.value = ''; });
  screenTarget().focus();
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
  if (page.driveLost) return;
  if (!confirm('Reset drive C:? Its files (NOTE.ENV, envtune.cfg, the files added to C:\\_DAT) are ' +
               'deleted from this browser.')) return;
  removeTree(DRIVE);
  syncDrive().then(function() { location.reload(); });
});
