// The downloads: a changed copy of each file, made of the chosen File's own slices around the new
// header, and "Download all", one stored .zip of them.
'use strict';

// The .zip of the changed copies, named after what changed them.
const ZIP_NAMES = { patch: 'kestrune-patched.zip', restore: 'kestrune-restored.zip' };

let zipUrl = null;

// The changed copy: the chosen File's own slices around the new header, nothing copied.
function patchedParts(file, patch) {
  const { offset, bytes } = patch;
  return [file.slice(0, offset), bytes, file.slice(offset + bytes.length)];
}

function patchedCopy(file, patch) {
  return new Blob(patchedParts(file, patch), { type: file.type || 'audio/ogg' });
}

// The copies that can be downloaded: files changed by the tool that were not written in place.
function downloadable() {
  return jobs.filter((job) => !job.handle && job.outcome?.patch && (job.state === 'patched' || job.state === 'restored'));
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
