// The page: takes files from the chooser or a drop, has the worker patch each in the order given,
// and shows each file's lines as the command line prints them, with a download of the patched copy.
'use strict';

const chooser = document.querySelector('input[type=file]');
const dropZone = document.getElementById('drop-zone');
const results = document.getElementById('results');
const notice = document.getElementById('notice');

function fail(text) {
  notice.textContent = text;
  notice.hidden = false;
  chooser.disabled = true;
  dropZone.setAttribute('aria-disabled', 'true');
}

let worker = null;
let nextId = 0;
const pending = new Map();  // id -> resolve
let queue = Promise.resolve();

function start() {
  if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
    fail('This browser cannot run kestrune: it lacks WebAssembly or Web Workers.');
    return;
  }
  worker = new Worker('worker.js');
  worker.onmessage = ({ data }) => {
    if (data.ready) {
      document.body.dataset.ready = 'true';
      return;
    }
    if (data.failed !== undefined) {
      fail('kestrune could not be loaded (' + data.failed + '). Reload the page to try again.');
      return;
    }
    pending.get(data.id)(data);
    pending.delete(data.id);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    fail('kestrune could not be loaded. Reload the page to try again.');
  };
}

function patch(file) {
  return new Promise((resolve) => {
    const id = nextId++;
    pending.set(id, resolve);
    worker.postMessage({ id, file });
  });
}

// One result block per file, in the order given; filled in when its turn comes.
function show(file) {
  const item = document.createElement('li');
  item.className = 'result';
  item.dataset.file = file.name;
  const name = document.createElement('h3');
  name.textContent = file.name;
  const verdict = document.createElement('p');
  verdict.className = 'verdict';
  verdict.textContent = 'Waiting…';
  const lines = document.createElement('pre');
  item.append(name, verdict, lines);
  results.append(item);
  return { item, verdict, lines };
}

function finish(view, file, outcome) {
  view.lines.textContent = outcome.lines;
  if (outcome.status === 0) {
    view.verdict.textContent = 'Patched.';
    const { offset, bytes } = outcome.patch;
    // The original File's own slices around the new header: nothing is copied into memory.
    const copy = new Blob([file.slice(0, offset), bytes, file.slice(offset + bytes.length)],
      { type: file.type || 'audio/ogg' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(copy);
    link.download = file.name;
    link.textContent = 'Download the patched ' + file.name;
    view.item.append(link);
  } else {
    view.verdict.textContent = 'Refused: the file is unchanged.';
  }
  view.item.classList.add(outcome.status === 0 ? 'patched' : 'refused');
  view.item.dataset.status = String(outcome.status);
}

function take(files) {
  if (!worker || chooser.disabled) {
    return;
  }
  for (const file of files) {
    const view = show(file);
    queue = queue.then(() => patch(file)).then((outcome) => finish(view, file, outcome));
  }
}

chooser.addEventListener('change', () => {
  take(Array.from(chooser.files));
  chooser.value = '';
});

dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  dropZone.classList.add('over');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('over');
  take(Array.from(event.dataTransfer.files));
});
// The drop zone opens the chooser from the keyboard too.
dropZone.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' || event.key === ' ') {
    event.preventDefault();
    chooser.click();
  }
});

start();
