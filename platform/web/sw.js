// The page's offline copy. The page itself (index.html) comes from the
// network while there is one, so that a new build is taken on the first
// visit that reaches the server; the files it names carry the build in
// their address and come from this build's cache, or from the network when
// they are not in it. The build script writes the build's name below.
'use strict';

var build = '@BUILD@';
var cacheName = 'pelora-' + build;
var versioned = function (file) { return file + '?v=' + build; };
var files = [
  './',
  versioned('page.js'),
  versioned('pelora.js'),
  versioned('pelora.wasm'),
  versioned('pelora.data'),
  'manifest.webmanifest',
  'icons/pelora-128.png',
  'icons/pelora-256.png',
  'icons/pelora.svg',
];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

// Other builds' caches go once this one is in charge.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('pelora-') && name !== cacheName;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

function fromNetworkFirst(request) {
  return fetch(request).then(function (response) {
    if (response.ok) {
      var copy = response.clone();
      caches.open(cacheName).then(function (cache) { return cache.put('./', copy); });
    }
    return response;
  }).catch(function (error) {
    return caches.open(cacheName).then(function (cache) { return cache.match('./'); })
      .then(function (kept) { return kept || Promise.reject(error); });
  });
}

function fromCacheFirst(request) {
  return caches.open(cacheName).then(function (cache) {
    return cache.match(request).then(function (kept) {
      if (kept) return kept;
      return fetch(request).then(function (response) {
        if (response.ok && request.url.indexOf('?v=' + build) >= 0) cache.put(request, response.clone());
        return response;
      });
    });
  });
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(request.mode === 'navigate' ? fromNetworkFirst(request) : fromCacheFirst(request));
});
