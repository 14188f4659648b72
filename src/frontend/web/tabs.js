// One tab of the browser holds drive C: at a time, the same in every context, plain HTTP
// included (no Web Locks there): the tabs talk over a BroadcastChannel (else storage events),
// and the holder's id in localStorage fences the writes, so a tab that lost the drive while
// frozen or asleep writes nothing when it wakes. Loaded after page.js, before drive.js.
'use strict';

var elsewhere = document.getElementById('elsewhere');
page.holding = false;      // this tab holds drive C:
page.driveLost = false;    // another tab took drive C: over; this one writes it no more
var OWNER = 'envtune.drive';
var MESSAGE = 'envtune.message';
var ANSWER_MS = 300, GIVE_UP_MS = 5000;
var me = Math.random().toString(36).slice(2) + Date.now().toString(36);
var channel = window.BroadcastChannel ? new BroadcastChannel('envtune') : null;
var listeners = [];

function owner() {
  try { return localStorage.getItem(OWNER); } catch (e) { return me; }   // nothing to share: alone
}

function setOwner(id) {
  try {
    if (id) localStorage.setItem(OWNER, id);
    else localStorage.removeItem(OWNER);
  } catch (e) { /* nothing to share */ }
}

function send(kind) {
  var message = { kind: kind, from: me, at: Date.now() + Math.random() };
  if (channel) channel.postMessage(message);
  else try { localStorage.setItem(MESSAGE, JSON.stringify(message)); } catch (e) { /* alone */ }
}

function receive(message) {
  if (!message || message.from === me) return;
  if (message.kind === 'ask' && page.holding) send('held');
  if (message.kind === 'want') giveDriveAway();
  listeners.forEach(function(listen) { listen(message); });
}
if (channel) channel.onmessage = function(e) { receive(e.data); };
window.addEventListener('storage', function(e) {
  if (e.key === MESSAGE && !channel && e.newValue) {
    try { receive(JSON.parse(e.newValue)); } catch (error) { /* not ours */ }
  }
  // Another tab wrote its id: it holds the drive now, whatever this one thought.
  if (e.key === OWNER && page.holding && e.newValue !== me) driveGone();
});

// Resolves with the first message of that kind from another tab, or null after ms.
function awaitMessage(kind, ms) {
  return new Promise(function(done) {
    var timer, listen = function(message) {
      if (message.kind !== kind) return;
      clearTimeout(timer);
      listeners.splice(listeners.indexOf(listen), 1);
      done(message);
    };
    listeners.push(listen);
    timer = setTimeout(function() { listeners.splice(listeners.indexOf(listen), 1); done(null); }, ms);
  });
}

// Takes the drive as its holder. Two tabs that claim it at once both write their ids; the
// last one written holds it, and the other sees so and stands back.
function claim() {
  setOwner(me);
  return new Promise(function(later) { setTimeout(later, 60); }).then(function() {
    page.holding = owner() === me;
    return page.holding;
  });
}

// Resolves true once this tab holds the drive, false when another tab answers for it.
function holdDrive() {
  send('ask');
  return awaitMessage('held', ANSWER_MS).then(function(held) { return held ? false : claim(); });
}

function driveGone() {
  if (page.driveLost) return;
  page.driveLost = true;
  page.holding = false;
  page.waiting = false;
  say('Drive C: is now used in another tab, so this tab has stopped and writes nothing to it.');
  elsewhere.hidden = false;
}

// Asked by another tab: the writes under way are finished first, then the drive goes.
function giveDriveAway() {
  if (!page.holding) return;
  var syncing = page.syncing;
  driveGone();
  syncing.then(function() { send('released'); });
}

// A tab that goes away lets the drive go with it. One kept for Back and Forward keeps it: it
// answers nobody meanwhile, so another tab takes it as from a frozen one, and this one, back,
// finds that by the holder's id.
window.addEventListener('pagehide', function(e) {
  if (!page.holding || e.persisted) return;
  page.holding = false;
  if (owner() === me) setOwner(null);
  send('released');
});
window.addEventListener('pageshow', function(e) {
  if (e.persisted && page.holding && owner() !== me) driveGone();
});

function takeDriveOver() {
  if (page.driveLost) {
    // A fresh start reads what the other tab wrote.
    try { sessionStorage.setItem('envtune.takeover', '1'); } catch (e) { /* private mode */ }
    location.reload();
    return null;
  }
  elsewhere.hidden = true;
  say('Taking drive C: over from the other tab…');
  // A tab that does not answer (one the browser froze in the background) writes nothing once
  // it sees the new holder's id; after a while the drive is taken from it all the same.
  var released = awaitMessage('released', GIVE_UP_MS);
  send('want');
  return released.then(claim);
}
