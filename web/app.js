// The page: takes files from the chooser or a drop, has the worker patch each in the order given,
// and shows each file's lines as the command line prints them, with a download of the patched
// copy; a run that takes a while shows its progress and can be stopped. "Download all" saves the
// patched copies in one .zip, made of slices of the chosen files and the new headers.
'use strict';

const chooser = document.getElementById('files');
const dropZone = document.getElementById('drop-zone');
const chosen = document.getElementById('chosen');
const notice = document.getElementById('notice');
const resultsSection = document.getElementById('results-section');
const results = document.getElementById('results');
const summary = document.getElementById('summary');
const downloadAll = document.getElementById('download-all');
const clearButton = document.getElementById('clear');

const BLOCK_SIZE = 16 << 20;  // bytes the worker reads from a file at a time (bench/README.md)
const PROGRESS_AFTER_MS = 500;  // a run that takes longer shows its progress and a Stop button

let worker = null;
let ready = null;  // resolves when the worker has loaded the tool
let failed = false;
let nextId = 0;
const replies = new Map();  // id -> {resolve, progress}
let jobs = [];  // {file, view, state, outcome}
let running = null;  // the job whose run the worker is doing
let zipUrl = null;

// The page can't run: says so in plain words, with the technical detail after it, and turns the
// drop zone off.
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

function formatBytes(count) {
  const units = ['bytes', 'KB', 'MB', 'GB', 'TB'];
  let value = count;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  return unit === 0 ? `${count} bytes` : `${value.toFixed(value < 10 ? 2 : 1)} ${units[unit]}`;
}

// One result block per file, in the order given; filled in when its turn comes.
function show(file) {
  const item = document.createElement('li');
  item.className = 'result';
  item.dataset.file = file.name;
  item.dataset.state = 'waiting';
  const name = document.createElement('h3');
  name.textContent = file.name;
  const verdict = document.createElement('p');
  verdict.className = 'verdict';
  verdict.textContent = 'Waiting…';
  item.append(name, verdict);
  results.append(item);
  return { item, verdict };
}

// The progress row of a run that takes a while: bytes read of the file's size, and Stop.
function showProgress(job) {
  const row = document.createElement('div');
  row.className = 'progress';
  const bar = document.createElement('progress');
  bar.max = job.file.size;
  bar.value = job.read ?? 0;
  const text = document.createElement('span');
  const stop = document.createElement('button');
  stop.type = 'button';
  stop.textContent = 'Stop';
  stop.setAttribute('aria-label', 'Stop ' + job.file.name);
  stop.addEventListener('click', () => {
    if (running === job) restart({ stopped: true });
  });
  row.append(bar, text, stop);
  job.view.item.append(row);
  job.progress = (read) => {
    bar.value = read;
    text.textContent = `Scanned ${formatBytes(read)} of ${formatBytes(job.file.size)}`;
  };
  job.progress(job.read ?? 0);
}

function finish(job, outcome) {
  const { item, verdict } = job.view;
  item.querySelector('.progress')?.remove();
  if (outcome.stopped) {
    job.state = 'stopped';
    verdict.textContent = 'Stopped: the file is unchanged.';
  } else {
    job.state = outcome.status === 0 ? 'patched' : 'refused';
    job.outcome = outcome;
    const lines = document.createElement('pre');
    lines.textContent = outcome.lines;
    item.append(lines);
    item.dataset.status = String(outcome.status);
    if (outcome.status === 0) {
      verdict.textContent = 'Patched.';
      const link = document.createElement('a');
      link.href = URL.createObjectURL(patchedCopy(job.file, outcome.patch));
      link.download = job.file.name;
      link.textContent = 'Download the patched ' + job.file.name;
      item.append(link);
    } else {
      verdict.textContent = 'Refused: the file is unchanged.';
    }
  }
  item.dataset.state = job.state;
}

// The patched copy: the chosen File's own slices around the new header, nothing copied.
function patchedParts(file, patch) {
  const { offset, bytes } = patch;
  return [file.slice(0, offset), bytes, file.slice(offset + bytes.length)];
}

function patchedCopy(file, patch) {
  return new Blob(patchedParts(file, patch), { type: file.type || 'audio/ogg' });
}

function updateSummary() {
  const count = (state) => jobs.filter((job) => job.state === state).length;
  const parts = [`${count('patched')} patched`, `${count('refused')} refused`];
  if (count('stopped') > 0) parts.push(`${count('stopped')} stopped`);
  const left = count('waiting') + count('running');
  if (left > 0) parts.push(`${left} to go`);
  summary.textContent = parts.join(', ');
  downloadAll.disabled = left > 0 || count('patched') === 0 || downloadAll.dataset.busy === 'true';
  resultsSection.hidden = jobs.length === 0;
}

// Runs the waiting files one after another.
async function runQueue() {
  if (running) return;
  for (let job; (job = jobs.find((j) => j.state === 'waiting'));) {
    running = job;
    job.state = 'running';
    job.view.item.dataset.state = 'running';
    job.view.verdict.textContent = 'Working…';
    updateSummary();
    const timer = setTimeout(() => showProgress(job), PROGRESS_AFTER_MS);
    const outcome = await ask({ file: job.file }, (read) => {
      job.read = read;
      job.progress?.(read);
    });
    clearTimeout(timer);
    running = null;
    if (!jobs.includes(job)) continue;  // cleared meanwhile
    finish(job, outcome);
    updateSummary();
  }
}

function take(files) {
  if (failed || files.length === 0) return;
  chosen.textContent = files.length === 1 ? `Chosen: ${files[0].name}` : `Chosen: ${files.length} files`;
  for (const file of files) jobs.push({ file, view: show(file), state: 'waiting' });
  updateSummary();
  runQueue();
}

// "Download all": the CRC-32 of each patched copy, from the worker, then one stored .zip.
async function saveAll() {
  const patched = jobs.filter((job) => job.state === 'patched');
  downloadAll.dataset.busy = 'true';
  updateSummary();
  const entries = [];
  for (const [index, job] of patched.entries()) {
    const preparing = `Preparing the zip: file ${index + 1} of ${patched.length}`;
    summary.textContent = preparing + '…';
    const reply = await ask({ crcOf: job.file, patch: job.outcome.patch }, (read) => {
      summary.textContent = `${preparing}, ${Math.floor((100 * read) / Math.max(job.file.size, 1))} %…`;
    });
    if (reply.crc === undefined) {  // cleared meanwhile, or a file could no longer be read
      delete downloadAll.dataset.busy;
      updateSummary();
      if (reply.error) summary.textContent += `. The zip could not be made: ${job.file.name} could not be read.`;
      return;
    }
    entries.push({
      name: job.file.name, size: job.file.size, crc: reply.crc, lastModified: job.file.lastModified,
      parts: patchedParts(job.file, job.outcome.patch),
    });
  }
  if (zipUrl) URL.revokeObjectURL(zipUrl);
  zipUrl = URL.createObjectURL(zipBlob(entries));
  const link = document.createElement('a');
  link.href = zipUrl;
  link.download = 'kestrune-patched.zip';
  link.click();
  delete downloadAll.dataset.busy;
  updateSummary();
}

function clearAll() {
  if (running || downloadAll.dataset.busy === 'true') restart({ stopped: true });
  delete downloadAll.dataset.busy;
  for (const link of results.querySelectorAll('a[download]')) URL.revokeObjectURL(link.href);
  if (zipUrl) URL.revokeObjectURL(zipUrl);
  zipUrl = null;
  jobs = [];
  results.replaceChildren();
  chosen.textContent = 'No file chosen yet.';
  updateSummary();
}

chooser.addEventListener('change', () => {
  take(Array.from(chooser.files));
  chooser.value = '';
});
dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  if (!failed) dropZone.classList.add('over');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('over');
  take(Array.from(event.dataTransfer.files));
});
downloadAll.addEventListener('click', saveAll);
clearButton.addEventListener('click', clearAll);

start();
