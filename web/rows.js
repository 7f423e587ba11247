// The rows: one per file, in the order given, showing its name, its progress while it runs, and
// then its state, its lengths, its verdict, the tool's lines and what can be done next, all from
// the report the tool gives.
'use strict';

const TARGET_SECONDS = 105;  // the length a patched file announces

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

// Why a file was refused, in plain words, by the step that refused it; a file of another codec is
// named by the tool's own reason, and the system's reason follows where there is one.
const PLAIN_REASONS = {
  cannot_open: 'The file could not be opened.',
  cannot_read_header: 'The start of the file could not be read: it is cut short, or the disk failed.',
  not_ogg: 'This is no Ogg audio file.',
  not_vorbis: 'This Ogg file holds no Vorbis or Opus audio.',
  no_last_page: 'Nothing in the file says how long its audio is: it holds no audio, or it is damaged.',
  cannot_read_last_header: 'The end of the file could not be read.',
  chained: 'The file holds several songs one after another, which kestrune does not change.',
  unmeasured: 'The audio\'s own length could not be counted: part of the file is damaged or missing.',
  write_failed: 'The file could not be written.',
  changed: 'The file changed while it was read, so nothing was written.',
};

function plainReason(report, reason) {
  const refusal = report.refusal ?? {};
  if (refusal.codec || !PLAIN_REASONS[refusal.cause]) return reason;
  return PLAIN_REASONS[refusal.cause] + (refusal.error ? ` (${refusal.error})` : '');
}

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
      reason.textContent = 'Why: ' + plainReason(report, outcome.reason);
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

// Scrolls the results up to the first new row when it lies below the window, as on a phone, where
// the chooser fills the screen.
function bringIntoView(row) {
  const top = row.getBoundingClientRect().top;
  if (top > window.innerHeight - 80) {
    (results.firstElementChild === row ? resultsSection : row).scrollIntoView({ block: 'start' });
  }
}
