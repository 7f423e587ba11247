// The page: takes files from the chooser, a drop, the file pickers or the system (an installed
// page opening .ogg files), has the worker run the tool on each in the order given, in the mode
// chosen (set 105 s, check or restore), and shows one row per file: its lengths before and
// after, its fate, and the tool's own lines on demand. Where the browser lets a page write to
// the files the user chose (the File System Access API), the new header is written into the file
// itself, at its offset; elsewhere the page offers changed copies to download, one by one or all
// in one .zip made of slices of the chosen files and the new headers. A run that takes a while
// shows its progress and can be stopped.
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
const modeHelp = document.getElementById('mode-help');
const updateBanner = document.getElementById('update');
const reloadButton = document.getElementById('reload');
const inPlaceHint = document.querySelector('#in-place .hint');
const copiesNote = document.getElementById('copies-note');

const BLOCK_SIZE = 16 << 20;  // bytes the worker reads from a file at a time (bench/README.md)
const PROGRESS_AFTER_MS = 500;
const TARGET_SECONDS = 105;  // the length a patched file announces  // a run that takes longer shows its progress and a Stop button
// Whether this browser lets the page write to the files the user chooses.
const IN_PLACE = typeof window.showOpenFilePicker === 'function' && typeof window.showDirectoryPicker === 'function';

const MODE_HELP = {
  patch: 'Each file will announce about 105 seconds; its old length is shown.',
  check: 'Each file\'s stored length is compared with its audio; nothing is written.',
  restore: 'Each file whose stored length differs from its audio gets the audio\'s length back.',
};
// Each mode's words where the files are chosen: whether they change, and what a click gives.
const IN_PLACE_HINT = {
  change: 'The files themselves change: only the position in each file\'s last page is written, and the '
    + 'browser asks once for leave to save changes. A folder is searched, with the folders in it, for .ogg '
    + 'and .oga files.',
  check: 'The files are only read: a check writes nothing. A folder is searched, with the folders in it, '
    + 'for .ogg and .oga files.',
};
const ZONE_HELP = {
  change: 'Or click here to choose copies to download instead.',
  check: 'Or click here to choose files to check.',
};
const COPIES_NOTE = {
  change: 'This browser can\'t change files in place, so you get changed copies to download, under the same '
    + 'names; the files you chose stay as they are. Chrome and Edge on a computer change the files themselves.',
  check: 'A check only reads the files you choose: nothing is written or downloaded.',
};
// The .zip of the changed copies, named after what changed them.
const ZIP_NAMES = { patch: 'kestrune-patched.zip', restore: 'kestrune-restored.zip' };

let worker = null;
let ready = null;  // resolves when the worker has loaded the tool
let failed = false;
let nextId = 0;
const replies = new Map();  // id -> {resolve, progress}
let jobs = [];  // {file, handle, name, mode, view, state, outcome}
let running = null;  // the job whose run the worker is doing
let zipUrl = null;

// The mode chosen now; each file keeps the mode it was given with.
function currentMode() {
  return document.querySelector('input[name="mode"]:checked').value;
}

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

// A length in seconds as players show it: 3:33.
function clock(seconds) {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// The whole seconds of a position in the tool's report, as its lines give them.
function wholeSeconds(position) {
  return Math.floor(position.seconds);
}

// One row per file, in the order given; filled in when its turn comes.
function show(job) {
  const item = document.createElement('li');
  item.className = 'result';
  item.dataset.file = job.name;
  item.dataset.state = 'waiting';
  const head = document.createElement('div');
  head.className = 'head';
  const name = document.createElement('h3');
  name.textContent = job.name;
  const remove = document.createElement('button');
  remove.type = 'button';
  remove.className = 'remove';
  remove.textContent = 'Remove';
  remove.setAttribute('aria-label', 'Remove ' + job.name);
  remove.addEventListener('click', () => removeJob(job));
  head.append(name, remove);
  const lengths = document.createElement('p');
  lengths.className = 'lengths';
  const verdict = document.createElement('p');
  verdict.className = 'verdict';
  verdict.textContent = 'Waiting…';
  item.append(head, lengths, verdict);
  results.append(item);
  return { item, lengths, verdict };
}

// The progress of a run that takes a while: bytes read of the file's size, and Stop. It stays in
// view at the top of the window while the file runs.
function showProgress(job) {
  const row = document.createElement('div');
  row.className = 'progress';
  const name = document.createElement('strong');
  name.textContent = job.name;
  const bar = document.createElement('progress');
  bar.max = job.file.size;
  bar.value = job.read ?? 0;
  const text = document.createElement('span');
  const stop = document.createElement('button');
  stop.type = 'button';
  stop.textContent = 'Stop';
  stop.setAttribute('aria-label', 'Stop ' + job.name);
  stop.addEventListener('click', () => {
    if (running === job) restart({ stopped: true });
  });
  row.append(name, bar, text, stop);
  job.view.item.append(row);
  // The bar is pinned over the top of the window: the page makes room for it, so that it covers
  // no heading, and scrolls headings into view below it.
  document.documentElement.style.setProperty('--pinned', `${row.offsetHeight}px`);
  job.progress = (read) => {
    bar.value = read;
    text.textContent = `Scanned ${formatBytes(read)} of ${formatBytes(job.file.size)}`;
  };
  job.progress(job.read ?? 0);
}

// What a finished run shows: its state, its lengths, its verdict, and what can be done next.
const VERDICTS = {
  patched: 'Patched.',
  restored: 'Restored to the length of its audio.',
  unchanged: 'Unchanged: its length agrees with its audio.',
  agrees: 'Agrees with its audio.',
  differs: 'Differs from its audio: Restore gives the real length back.',
  refused: 'Refused: the file is unchanged.',
  stopped: 'Stopped: the file is unchanged.',
  changed: 'Not written: the file changed since it was read.',
  unwritable: 'Not written: the browser could not save the file.',
};

// The row's state from the report's outcome: a file of another codec is refused, as the command
// line refuses one given by name.
function stateOf(report) {
  return report.outcome === 'not_vorbis' ? 'refused' : report.outcome;
}

// The command line's exit status for the file.
function statusOf(report) {
  return { refused: 1, not_vorbis: 1, differs: 2 }[report.outcome] ?? 0;
}

// `written` is what the write in place gave, or null for a copy: a write that did not happen
// ('changed', 'unwritable') refuses the file, whatever the tool said.
function finish(job, outcome, written) {
  const { item, lengths, verdict } = job.view;
  const notWritten = written !== null && written !== 'written';
  item.querySelector('.progress')?.remove();
  document.documentElement.style.removeProperty('--pinned');
  clearResult(job);
  if (outcome.stopped) {
    job.state = 'stopped';
    delete item.dataset.status;
  } else {
    job.outcome = outcome;
    const { report } = outcome;
    job.state = notWritten ? 'refused' : stateOf(report);
    item.dataset.status = String(notWritten ? 1 : statusOf(report));
    const stored = report.stored && wholeSeconds(report.stored);
    if (stored !== undefined && job.mode === 'patch') lengths.textContent = `${clock(stored)} → ${clock(TARGET_SECONDS)}`;
    if (report.audio && job.mode === 'restore') {
      lengths.textContent = `${clock(stored)} → ${clock(wholeSeconds(report.written ?? report.stored))}`;
    }
    if (report.audio && job.mode === 'check') {
      lengths.textContent = `stored ${clock(stored)}, audio ${clock(wholeSeconds(report.audio))}`;
      item.classList.toggle('differs', job.state === 'differs');
    }
    if (job.state === 'refused' && !notWritten && outcome.reason) {
      const reason = document.createElement('p');
      reason.className = 'reason';
      reason.textContent = 'Why: ' + outcome.reason;
      verdict.after(reason);
    }
    const details = document.createElement('details');
    const label = document.createElement('summary');
    label.textContent = 'The tool\'s lines';
    const lines = document.createElement('pre');
    lines.textContent = outcome.lines;
    details.append(label, lines);
    item.append(details);
    if (outcome.patch && !job.handle) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(patchedCopy(job.file, outcome.patch));
      link.download = job.file.name;
      link.textContent = 'Download the changed ' + job.file.name;
      item.insertBefore(link, details);
    }
  }
  const key = notWritten ? written : job.state;
  verdict.textContent = VERDICTS[key] + (written === 'written' ? ' The file itself was changed.' : '');
  // Another run can help only a stopped file, or one that changed while it was read.
  if (job.state === 'stopped' || written === 'changed') {
    verdict.after(rowButton('again', 'Run again', 'Run ' + job.name + ' again', () => runAgain(job)));
  }
  // A file that differs can be restored from its own row: in place where the page has its
  // handle, else as a copy.
  if (job.state === 'differs') {
    const restore = rowButton('restore-one', 'Restore', 'Restore ' + job.name, () => restoreOne(job));
    restore.dataset.action = 'restore';
    verdict.after(restore);
  }
  item.dataset.state = job.state;
}

// Empties what a run showed in the row: its lengths, mark, reason, lines, link and buttons.
function clearResult(job) {
  const { item, lengths } = job.view;
  for (const old of item.querySelectorAll('details, a[download], .again, .reason, [data-action]')) old.remove();
  lengths.textContent = '';
  item.classList.remove('differs');
}

function rowButton(className, text, label, action) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = className;
  button.textContent = text;
  button.setAttribute('aria-label', label);
  button.addEventListener('click', action);
  return button;
}

// The changed copy: the chosen File's own slices around the new header, nothing copied.
function patchedParts(file, patch) {
  const { offset, bytes } = patch;
  return [file.slice(0, offset), bytes, file.slice(offset + bytes.length)];
}

function patchedCopy(file, patch) {
  return new Blob(patchedParts(file, patch), { type: file.type || 'audio/ogg' });
}

// Writes the new header into the file itself, at its offset, unless the file changed since it
// was read (its size or its date). Resolves to 'written', 'changed' or 'unwritable'; nothing else
// of the file is written, and a failed write leaves it as it was.
async function writeInPlace(job, patch) {
  try {
    const now = await job.handle.getFile();
    if (now.size !== job.file.size || now.lastModified !== job.file.lastModified) return 'changed';
    const writable = await job.handle.createWritable({ keepExistingData: true });
    try {
      await writable.write({ type: 'write', position: patch.offset, data: patch.bytes });
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    return 'written';
  } catch {
    return 'unwritable';
  }
}

// The copies that can be downloaded: files changed by the tool that were not written in place.
function downloadable() {
  return jobs.filter((job) => !job.handle && job.outcome?.patch && (job.state === 'patched' || job.state === 'restored'));
}

function updateSummary() {
  const count = (...states) => jobs.filter((job) => states.includes(job.state)).length;
  const modes = new Set(jobs.map((job) => job.mode));
  const parts = [];
  if (modes.has('patch')) parts.push(`${count('patched')} patched`);
  if (modes.has('check')) parts.push(`${count('agrees')} agree`, `${count('differs')} differ`);
  if (modes.has('restore')) parts.push(`${count('restored')} restored`, `${count('unchanged')} unchanged`);
  parts.push(`${count('refused')} refused`);
  if (count('stopped') > 0) parts.push(`${count('stopped')} stopped`);
  const left = count('waiting', 'running');
  if (left > 0) parts.push(`${left} to go`);
  summary.textContent = parts.join(', ');
  const copies = downloadable();
  // Nothing to download where files change in place, or where they are only checked.
  downloadAll.hidden = copies.length === 0
    && (jobs.every((job) => job.handle) || (currentMode() === 'check' && jobs.every((job) => job.mode === 'check')));
  downloadAll.disabled = left > 0 || copies.length === 0 || downloadAll.dataset.busy === 'true';
  // With one copy, its own link is the thing to do; with more, the .zip of them all.
  downloadAll.classList.toggle('primary', copies.length > 1);
  for (const job of jobs) job.view.item.querySelector('a[download]')?.classList.toggle('primary', copies.length === 1);
  resultsSection.hidden = jobs.length === 0;
  reloadButton.disabled = running !== null;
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
    const outcome = await ask({ file: job.file, mode: job.mode }, (read) => {
      job.read = read;
      job.progress?.(read);
    });
    clearTimeout(timer);
    let written = null;
    if (jobs.includes(job) && !outcome.stopped && outcome.patch && job.handle) {
      written = await writeInPlace(job, outcome.patch);
    }
    running = null;
    if (!jobs.includes(job)) continue;  // removed meanwhile
    finish(job, outcome, written);
    updateSummary();
  }
  updateSummary();
}

function enqueue(entries) {
  if (failed || entries.length === 0) return;
  chosen.textContent = entries.length === 1 ? `Chosen: ${entries[0].name}` : `Chosen: ${entries.length} files`;
  const mode = currentMode();
  const first = jobs.length;
  for (const entry of entries) {
    const job = { ...entry, mode, state: 'waiting' };
    job.view = show(job);
    jobs.push(job);
  }
  updateSummary();
  bringIntoView(jobs[first].view.item);
  runQueue();
}

// Scrolls the results up to the first new row when it lies below the window, as on a phone, where
// the chooser fills the screen.
function bringIntoView(row) {
  const top = row.getBoundingClientRect().top;
  if (top > window.innerHeight - 80) {
    (results.firstElementChild === row ? resultsSection : row).scrollIntoView({ block: 'start' });
  }
}

// Files given as copies: the chooser, or a drop where the browser gives no handles.
function take(files) {
  enqueue(files.map((file) => ({ file, name: file.name })));
}

// Whether a name is an Ogg file's, as the command line's -r takes them: .ogg or .oga, any case.
function isOggName(name) {
  return /\.og[ga]$/i.test(name);
}

// The Ogg files below a folder, depth first, each folder's entries in name order.
async function oggFilesIn(folder, path) {
  const entries = [];
  for await (const entry of folder.values()) entries.push(entry);
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const found = [];
  for (const entry of entries) {
    if (entry.kind === 'directory') found.push(...await oggFilesIn(entry, `${path}/${entry.name}`));
    else if (isOggName(entry.name)) found.push({ handle: entry, name: `${path}/${entry.name}` });
  }
  return found;
}

// Whether the page may write to `handle`, asking the user once if it must.
async function mayWrite(handle) {
  const mode = { mode: 'readwrite' };
  try {
    return (await handle.queryPermission?.(mode)) === 'granted' || (await handle.requestPermission(mode)) === 'granted';
  } catch {
    return false;
  }
}

// Files and folders given as handles, to change in place: folders are walked like the command
// line's -r; leave to write is asked once for each file or folder chosen, unless the mode only
// reads. Files without leave are not taken.
async function takeHandles(handles) {
  if (failed || handles.length === 0) return;
  const writes = currentMode() !== 'check';
  const given = [];
  let forbidden = 0;
  for (const handle of handles) {
    const found = handle.kind === 'directory' ? await oggFilesIn(handle, handle.name) : [{ handle, name: handle.name }];
    if (writes && found.length > 0 && !(await mayWrite(handle))) {
      forbidden += found.length;
      continue;
    }
    for (const entry of found) given.push({ ...entry, file: await entry.handle.getFile() });
  }
  if (given.length === 0) {
    chosen.textContent = forbidden > 0 ? 'No leave to change the files: nothing was written.' : 'No .ogg or .oga file found.';
    return;
  }
  enqueue(given);
}

async function chooseInPlace() {
  let handles;
  try {
    handles = await window.showOpenFilePicker({
      multiple: true, types: [{ description: 'Ogg Vorbis', accept: { 'audio/ogg': ['.ogg', '.oga'] } }],
    });
  } catch {
    return;  // the user closed the picker
  }
  await takeHandles(handles);
}

async function chooseFolder() {
  let folder;
  try {
    folder = await window.showDirectoryPicker({ mode: currentMode() === 'check' ? 'read' : 'readwrite' });
  } catch {
    return;
  }
  await takeHandles([folder]);
}

function removeJob(job) {
  if (running === job) restart({ stopped: true });
  jobs = jobs.filter((other) => other !== job);
  const link = job.view.item.querySelector('a[download]');
  if (link) URL.revokeObjectURL(link.href);
  job.view.item.remove();
  updateSummary();
}

// A stopped file, or one that changed while it was read, runs again in the mode chosen now, read
// anew from its handle.
async function runAgain(job, mode = currentMode()) {
  if (job.handle) job.file = await job.handle.getFile();
  job.mode = mode;
  job.state = 'waiting';
  job.outcome = null;
  job.read = 0;
  job.progress = null;
  job.view.item.dataset.state = 'waiting';
  delete job.view.item.dataset.status;
  clearResult(job);
  job.view.verdict.textContent = 'Waiting…';
  updateSummary();
  runQueue();
}

// A checked file that differs is restored alone: in place, after the browser gives leave to write
// it (asked now, while the click lasts), else as a copy to download.
async function restoreOne(job) {
  if (job.handle && !(await mayWrite(job.handle))) {
    job.view.verdict.textContent = VERDICTS.unwritable;
    return;
  }
  await runAgain(job, 'restore');
}

// "Download all": the CRC-32 of each changed copy, from the worker, then one stored .zip.
async function saveAll() {
  const copies = downloadable();
  downloadAll.dataset.busy = 'true';
  updateSummary();
  const entries = [];
  for (const [index, job] of copies.entries()) {
    const preparing = `Preparing the zip: file ${index + 1} of ${copies.length}`;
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
  const modes = new Set(copies.map((job) => job.mode));
  link.download = modes.size === 1 ? ZIP_NAMES[[...modes][0]] : 'kestrune-changed.zip';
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

function showMode() {
  const mode = currentMode();
  const words = mode === 'check' ? 'check' : 'change';
  modeHelp.textContent = MODE_HELP[mode];
  inPlaceHint.textContent = IN_PLACE_HINT[words];
  copiesNote.textContent = COPIES_NOTE[words];
  if (IN_PLACE) dropZone.querySelector('.zone-help').textContent = ZONE_HELP[words];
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
  // Both are taken while the event lasts: the handles, where the browser gives them, change the
  // files in place; otherwise the files are taken as copies.
  const files = Array.from(event.dataTransfer.files);
  const items = Array.from(event.dataTransfer.items).filter((item) => item.kind === 'file');
  if (!IN_PLACE || items.some((item) => typeof item.getAsFileSystemHandle !== 'function')) {
    take(files);
    return;
  }
  Promise.all(items.map((item) => item.getAsFileSystemHandle())).then(
    (handles) => (handles.every(Boolean) && handles.length > 0 ? takeHandles(handles) : take(files)),
    () => take(files));
});
downloadAll.addEventListener('click', saveAll);
clearButton.addEventListener('click', clearAll);
document.getElementById('choose-in-place').addEventListener('click', chooseInPlace);
document.getElementById('choose-folder').addEventListener('click', chooseFolder);
for (const radio of document.querySelectorAll('input[name="mode"]')) radio.addEventListener('change', showMode);
// An installed page opens the .ogg files the system hands it.
if ('launchQueue' in window) {
  window.launchQueue.setConsumer((params) => {
    if (params.files?.length) takeHandles(params.files);
  });
}

document.getElementById('in-place').hidden = !IN_PLACE;
copiesNote.hidden = IN_PLACE;
if (IN_PLACE) dropZone.querySelector('.zone-title').textContent = 'Drop files or a folder here';
showMode();
start();
watchForUpdates();
