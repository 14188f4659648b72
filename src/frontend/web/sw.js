// The site's files kept in the browser, so the page starts without the server once it has been
// visited. The server's copy is taken while there is one, so an update arrives with the next
// visit; the kept copy answers when the server cannot.
'use strict';

var CACHE = 'envtune';
var FILES = ['./', 'index.html', 'page.js', 'drive.js', 'page.css', 'envtune.js', 'envtune.wasm',
             'manifest.webmanifest', 'icon-16.png', 'icon-32.png', 'icon-128.png', 'icon-256.png'];

self.addEventListener('install', function(e) {
  e.waitUntil(caches.open(CACHE).then(function(cache) { return cache.addAll(FILES); })
    .then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(e) { e.waitUntil(self.clients.claim()); });

self.addEventListener('fetch', function(e) {
  var request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  e.respondWith(fetch(request).then(function(response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(CACHE).then(function(cache) { return cache.put(request, copy); });
    }
    return response;
  }, function() {
    return caches.match(request, { ignoreSearch: true }).then(function(kept) {
      return kept || Response.error();
    });
  }));
});
