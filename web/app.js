// The page: takes files from the chooser, a drop, the file pickers or the system (an installed
// page opening .ogg files), has the worker run the tool on each in the order given, in the mode
// chosen (set 105 s, check or restore), and keeps the queue and its summary. The other scripts
// each hold one concern: tool.js the worker's calls, rows.js the rows, files.js the files and
// the writes in place, downloads.js the copies and the .zip, updates.js new versions.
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
const where = document.getElementById('where');

const PROGRESS_AFTER_MS = 500;  // a run that takes longer shows its progress and a Stop button

const MODE_HELP = {
  patch: 'Each file will announce about 105 seconds; its old length is shown.',
  check: 'Each file\'s stored length is compared with its audio; nothing is written.',
  restore: 'Each file whose stored length differs from its audio gets the audio\'s length back.',
};
// Each mode's words where the files are chosen: whether they change, and what a click gives.
const IN_PLACE_HINT = {
  change: 'The files themselves change: only the few bytes that tell each file\'s length are written, and the '
    + 'browser asks once for leave to save changes. A folder is searched, with the folders in it, for .ogg, '
    + '.oga and .opus files.',
  check: 'The files are only read: a check writes nothing. A folder is searched, with the folders in it, '
    + 'for .ogg, .oga and .opus files.',
};
const COPIES_NOTE = {
  change: 'This browser can\'t change files in place, so you get changed copies to download, under the same '
    + 'names; the files you chose stay as they are. Chrome and Edge on a computer change the files themselves.',
  chosen: 'You get changed copies to download, under the same names; the files you chose stay as they are. '
    + 'A folder is searched, with the folders in it, for .ogg, .oga and .opus files.',
  check: 'A check only reads the files you choose: nothing is written or downloaded.',
};

let jobs = [];  // {file, handle, name, mode, view, state, outcome}
let running = null;  // the job whose run the worker is doing

// The mode chosen now; each file keeps the mode it was given with.
function currentMode() {
  return document.querySelector('input[name="mode"]:checked').value;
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
    if (jobs.includes(job) && !outcome.stopped && outcome.patch?.bytes.length > 0 && job.handle) {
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

function showMode() {
  const mode = currentMode();
  const words = mode === 'check' ? 'check' : 'change';
  modeHelp.textContent = MODE_HELP[mode];
  // Where the browser can change files in place, the user chooses that or copies, except for a
  // check, which writes nothing either way.
  const inPlace = inPlaceChosen();
  where.hidden = !IN_PLACE || mode === 'check';
  inPlaceHint.hidden = !inPlace;
  inPlaceHint.textContent = IN_PLACE_HINT[words];
  copiesNote.hidden = inPlace || (IN_PLACE && mode === 'check');
  copiesNote.textContent = COPIES_NOTE[mode === 'check' ? 'check' : IN_PLACE ? 'chosen' : 'change'];
  updateSummary();
}

chooser.addEventListener('change', () => {
  take(Array.from(chooser.files));
  chooser.value = '';
});
// A click or tap on the zone opens the picker that changes files in place, where that is chosen.
dropZone.addEventListener('click', (event) => {
  if (!inPlaceChosen() || failed) return;
  event.preventDefault();
  chooseInPlace();
});
dropZone.addEventListener('dragover', (event) => {
  event.preventDefault();
  if (!failed) dropZone.classList.add('over');
});
dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
dropZone.addEventListener('drop', (event) => {
  event.preventDefault();
  dropZone.classList.remove('over');
  // Both are taken while the event lasts: the handles, where the browser gives them, are taken
  // as the pickers' are (in place, or copies where those are chosen, folders walked); otherwise
  // the files are taken as copies.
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
for (const radio of document.querySelectorAll('input[name="mode"], input[name="where"]')) {
  radio.addEventListener('change', showMode);
}
// An installed page opens the .ogg files the system hands it.
if ('launchQueue' in window) {
  window.launchQueue.setConsumer((params) => {
    if (params.files?.length) takeHandles(params.files);
  });
}

document.getElementById('in-place').hidden = !IN_PLACE;
if (IN_PLACE) dropZone.querySelector('.zone-title').textContent = 'Drop files or a folder here';
showMode();
start();
watchForUpdates();
