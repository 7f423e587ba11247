// The updates: the service worker keeps the site for offline use, and a new version waits until
// the user takes it.
'use strict';

// The service worker keeps the site for offline use. A new version waits until the user reloads
// with the button, which stays off while a file runs.
function watchForUpdates() {
  if (!('serviceWorker' in navigator)) return;
  const offer = (waiting) => {
    if (!waiting || !navigator.serviceWorker.controller) return;
    updateBanner.hidden = false;
    reloadButton.onclick = () => {
      if (running) return;
      navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
      waiting.postMessage('take over');
    };
  };
  navigator.serviceWorker.register('sw.js').then((registration) => {
    offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const installing = registration.installing;
      installing?.addEventListener('statechange', () => {
        if (installing.state === 'installed') offer(installing);
      });
    });
  }, () => {});  // without the worker the page still works, online
}
