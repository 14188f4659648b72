// The site's files kept in the browser, one build's together, so every load runs files of one
// version and the page starts without the server (or with one that never answers) once it has
// been visited. A new build is fetched beside the kept one, each file checked against the
// build's list below, and takes over only when the page asks (its "new version" notice).
'use strict';

// Written by the build: each file's SHA-256, and the build named by all of them.
var BUILD = '@BUILD@';
var FILES = @FILES@;
var CACHE = 'envtune-' + BUILD;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), function(b) { return (b < 16 ? '0' : '') + b.toString(16); }).join('');
}

// The file as this build has it, else a rejection: the server's copy may be of another build
// (a deploy half done), and then this build is not installed. The HTTP cache's copy is taken
// where it is this build's, so a first visit fetches nothing twice.
function fetchChecked(name) {
  var wanted = FILES[name];
  function check(response) {
    if (!response.ok) throw new Error(name + ': ' + response.status);
    return response.clone().arrayBuffer().then(function(data) { return crypto.subtle.digest('SHA-256', data); })
      .then(function(digest) {
        if (hex(digest) !== wanted) throw new Error(name + ' is not of build ' + BUILD);
        return response;
      });
  }
  return fetch(name, { cache: 'force-cache' }).then(check).catch(function() {
    return fetch(name, { cache: 'no-cache' }).then(check);
  });
}

self.addEventListener('install', function(e) {
  e.waitUntil(caches.open(CACHE).then(function(cache) {
    return Promise.all(Object.keys(FILES).map(function(name) {
      return fetchChecked(name).then(function(response) { return cache.put(name, response); });
    }));
  }).catch(function(error) {
    return caches.delete(CACHE).then(function() { throw error; });
  }));
});

self.addEventListener('activate', function(e) {
  e.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) { return /^envtune/.test(name) && name !== CACHE; })
      .map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

// The page's "reload" on its new-version notice.
self.addEventListener('message', function(e) { if (e.data === 'take over') self.skipWaiting(); });

// A file of the build comes from the kept copy, at once; the network is not asked.
self.addEventListener('fetch', function(e) {
  var request = e.request, url = new URL(request.url), scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return;
  var name = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' || name === '' || name === 'index.html') name = './';
  if (!(name in FILES)) return;
  e.respondWith(caches.open(CACHE).then(function(cache) { return cache.match(name); }).then(function(kept) {
    return kept || fetch(request);
  }));
});
