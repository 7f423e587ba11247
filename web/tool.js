// The worker's calls: starts the worker (worker.js) that runs the tool's WebAssembly build, sends it
// one task at a time and hands each reply to whoever asked; says so on the page when the tool
// can't be loaded.
'use strict';

const BLOCK_SIZE = 16 << 20;  // bytes the worker reads from a file at a time (bench/README.md)

let worker = null;
let ready = null;  // resolves when the worker has loaded the tool
let failed = false;
let nextId = 0;
const replies = new Map();  // id -> {resolve, progress}

function fail(detail) {
  failed = true;
  document.getElementById('notice-detail').textContent = detail ? 'Detail: ' + detail : '';
  notice.hidden = false;
  chooser.disabled = true;
  dropZone.classList.add('disabled');
  dropZone.setAttribute('aria-disabled', 'true');
  chosen.textContent = 'Not available.';
}

function start() {
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    fail('this browser lacks WebAssembly or Web Workers.');
    return;
  }
  worker = new Worker('worker.js');
  ready = new Promise((resolve) => {
    worker.onmessage = ({ data }) => {
      if (data.ready) {
        document.body.dataset.ready = 'true';
        resolve();
      } else if (data.failed !== undefined) {
        fail(data.failed);
      } else if (data.progress !== undefined) {
        replies.get(data.id)?.progress(data.progress);
      } else {
        replies.get(data.id)?.resolve(data);
        replies.delete(data.id);
      }
    };
  });
  worker.onerror = (event) => {
    event.preventDefault();
    fail(event.message || 'the worker could not be loaded.');
  };
}

// Ends the worker's current task at once and starts a fresh worker; the task's reply is `reply`.
function restart(reply) {
  worker.terminate();
  for (const waiting of replies.values()) waiting.resolve(reply);
  replies.clear();
  start();
}

// Sends one task to the worker; resolves to its reply. `progress` gets the bytes read so far.
async function ask(message, progress = () => {}) {
  await ready;
  return new Promise((resolve) => {
    const id = nextId++;
    replies.set(id, { resolve, progress });
    worker.postMessage({ id, block: BLOCK_SIZE, ...message });
  });
}
