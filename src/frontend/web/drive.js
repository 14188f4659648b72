// Drive C: of the page: kept in the browser's storage (IndexedDB), NOTE.ENV offered as a
// download after a save, files added to C:\_DAT, and the reset. Loaded after page.js and
// tabs.js (which tab holds the drive).
'use strict';

var DRIVE = '/c';
// DOS lists only the names that fit 8.3, so only those are taken into C:\_DAT.
var DOS_NAME = /^[A-Za-z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Za-z0-9!#$%&'()@^_`{}~-]{1,3})?$/;

var notice = document.getElementById('notice');

page.memoryOnly = false;   // the browser keeps nothing for the page: C: lives in memory
page.known = null;         // the stored drive's files as this tab last read or wrote them: path -> time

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

// IDBFS, but a write-back (the program's own fsync included) stores this tab's changes file by
// file, and only while this tab holds the drive.
function driveType() {
  return Object.assign({}, IDBFS, {
    syncfs: function(mount, populate, callback) {
      if (populate) return IDBFS.syncfs(mount, populate, callback);
      syncDrive().then(function(stored) { callback(stored ? null : new Error('drive C: was not stored')); });
    },
  });
}

function mountDrive() {
  FS.mount(driveType(), {}, DRIVE);
  return new Promise(function(done) {
    FS.syncfs(true, function(error) {
      if (error) say('Drive C: could not be read from this browser\'s storage (' + error + ').');
      localFiles(function(files) { page.known = files; done(); });
    });
  });
}

function driveInMemory() {
  page.memoryOnly = true;
  notice.textContent = 'This browser keeps no storage for this page (cookies blocked, or a private window): ' +
    'drive C: lives in memory and nothing on it is kept once the page is closed. NOTE.ENV is still offered as a download after a save.';
  notice.hidden = false;
}

// This tab's hold on the stored drive: at once, or when the user takes it over.
function holdStoredDrive() {
  var asked = false;
  try {
    asked = sessionStorage.getItem('envtune.takeover') === '1';
    sessionStorage.removeItem('envtune.takeover');
  } catch (e) { /* private mode */ }
  // A takeover that another tab outran (its id written last) is asked for again.
  return (asked ? takeDriveOver() : holdDrive()).then(function held(holding) {
    if (holding) return true;
    elsewhere.hidden = false;
    say('Drive C: is open in another tab. Use it there, or take it over here.');
    return new Promise(function(chosen) {
      document.getElementById('takeover').onclick = function() { chosen(takeDriveOver()); };
    }).then(held);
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

// --- the stored drive, file by file -------------------------------------------------------

// Every file and folder on drive C: in memory, with its time.
function localFiles(done) {
  IDBFS.getLocalSet(FS.lookupPath(DRIVE).node.mount, function(error, set) {
    var files = {};
    if (!error) Object.keys(set.entries).forEach(function(path) { files[path] = set.entries[path].timestamp.getTime(); });
    done(files);
  });
}

// Stores what this tab changed since it last read or wrote the drive, each file on its own:
// a file it never saw (another tab's, kept meanwhile) is left as it is. Resolves true once
// stored; false when nothing may be written (the drive is another tab's) or the store failed.
function storeChanges() {
  return new Promise(function(done) {
    localFiles(function(files) {
      if (!page.holding || owner() !== me) {
        driveGone();
        return done(false);
      }
      var known = page.known || {};
      var put = Object.keys(files).filter(function(path) { return known[path] !== files[path]; }).sort();
      var gone = Object.keys(known).filter(function(path) { return !(path in files); }).sort().reverse();
      if (!put.length && !gone.length) return done(true);
      IDBFS.getDB(DRIVE, function(error, db) {
        if (error) return done(false);
        var transaction, failed = false;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        } catch (e) {
          return done(false);
        }
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        transaction.oncomplete = function() {
          page.known = files;
          done(true);
        };
        transaction.onerror = function(e) {
          e.preventDefault();
          if (!failed) done(false);
          failed = true;
        };
        put.forEach(function(path) {
          IDBFS.loadLocalEntry(path, function(e, entry) { if (!e) store.put(entry, path); });
        });
        gone.forEach(function(path) { store.delete(path); });
      });
    });
  });
}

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

// One store to IndexedDB at a time, in the order asked; none from a tab that gave the drive
// away, or where the browser keeps nothing. Each resolves true once its changes are kept.
function syncDrive() {
  if (page.memoryOnly) return page.syncing.then(function() { return false; });
  page.syncing = page.syncing.then(function() {
    if (page.driveLost) return false;
    return storeChanges().then(function(stored) {
      if (!stored && !page.driveLost) say('Drive C: could not be stored in this browser.');
      return stored;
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
  } else {
    // Esc, or No to the question: heard with the next focus, as the program starts again.
    page.preface = 'Not saved: the changes were discarded. ';
    say('Not saved: the changes were discarded, and Envtune starts again with the values kept.');
  }
  return syncDrive().then(function() { page.ending = false; });
};

// --- files for C:\_DAT, and the reset -----------------------------------------------------

// A file is said to be added only once it is kept: read first, written to the drive in memory
// while this tab still holds it, and stored.
function addFiles(files) {
  if (page.driveLost) return Promise.resolve();
  var read = [], refused = [];
  var reads = Array.prototype.map.call(files, function(file) {
    if (!DOS_NAME.test(file.name)) {
      refused.push(file.name);
      return Promise.resolve();
    }
    return file.arrayBuffer().then(function(data) { read.push([file.name, data]); },
                                   function() { refused.push(file.name); });
  });
  return Promise.all(reads).then(function() {
    if (page.driveLost) return false;
    var added = [];
    read.forEach(function(item) {
      try { FS.mkdir(DRIVE + '/_DAT'); } catch (e) { /* there already */ }
      // DOS names are the same in any case, so a file of that name is replaced.
      var path = findFile(DRIVE + '/_DAT', item[0].toUpperCase()) || DRIVE + '/_DAT/' + item[0];
      try {
        FS.writeFile(path, new Uint8Array(item[1]));
        added.push(item[0].toUpperCase());
      } catch (e) {
        refused.push(item[0]);   // a folder of that name
      }
    });
    return (added.length ? syncDrive() : Promise.resolve(true)).then(function(stored) {
      if (page.driveLost) return false;
      var text = '';
      if (added.length && (stored || page.memoryOnly))
        text = 'Added to C:\\_DAT' + (page.memoryOnly ? ' (in memory only)' : '') + ': ' + added.join(', ') + '.';
      else if (added.length)
        text = 'Not added (drive C: could not be stored): ' + added.join(', ') + '.';
      if (refused.length)
        text += (text ? ' ' : '') + 'Not added (not an 8.3 DOS name, unreadable, or a folder of that name): ' + refused.join(', ') + '.';
      say(text);
      return stored;
    });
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
