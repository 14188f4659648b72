// Drive C: of the page: kept in the browser's storage (IndexedDB), NOTE.ENV offered as a
// download after a save, files added to C:\_DAT, and the reset. Loaded after page.js.
'use strict';

var DRIVE = '/c';
// DOS lists only the names that fit 8.3, so only those are taken into C:\_DAT.
var DOS_NAME = /^[A-Za-z0-9!#$%&'()@^_`{}~-]{1,8}(\.[A-Za-z0-9!#$%&'()@^_`{}~-]{1,3})?$/;

// The stored drive is read before the program starts.
Module.preRun.push(function() {
  FS.mkdir(DRIVE);
  FS.mount(IDBFS, {}, DRIVE);
  addRunDependency('drive C');
  FS.syncfs(true, function(error) {
    if (error) say('Drive C: could not be read from this browser\'s storage (' + error + ').');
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
