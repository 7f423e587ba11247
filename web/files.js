// The files: those given as copies (the chooser, a drop), and those given as handles, to change in
// place where the browser lets a page write to them (the File System Access API): the pickers, a
// folder walked like the command line's -r, the leave to write, and the one write into the file.
'use strict';

// Whether this browser lets the page write to the files the user chooses.
const IN_PLACE = typeof window.showOpenFilePicker === 'function' && typeof window.showDirectoryPicker === 'function';

// Files given as copies: the chooser, or a drop where the browser gives no handles.
function take(files) {
  enqueue(files.map((file) => ({ file, name: file.name })));
}

// Whether the files given change in place: where the browser can, unless the user chose copies.
// Every way of giving files follows it: the pickers, a click on the drop zone and a drop.
function inPlaceChosen() {
  return IN_PLACE && document.querySelector('input[name="where"]:checked')?.value !== 'copies';
}

// Whether a name is an Ogg file's, as the command line's -r takes them: .ogg, .oga or .opus, any case.
function isOggName(name) {
  return /\.(og[ga]|opus)$/i.test(name);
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

// Files and folders given as handles, to change in place (or as copies, when the user chose
// them): folders are walked like the command line's -r; leave to write is asked once for each
// file or folder chosen, unless the mode only reads. Files without leave are not taken.
async function takeHandles(handles) {
  if (failed || handles.length === 0) return;
  const copies = !inPlaceChosen();
  const writes = currentMode() !== 'check' && !copies;
  const given = [];
  let forbidden = 0;
  for (const handle of handles) {
    const found = handle.kind === 'directory' ? await oggFilesIn(handle, handle.name) : [{ handle, name: handle.name }];
    if (writes && found.length > 0 && !(await mayWrite(handle))) {
      forbidden += found.length;
      continue;
    }
    // Copies keep no handle: what the run changes is given back to download.
    for (const entry of found) {
      const file = await entry.handle.getFile();
      given.push(copies ? { name: entry.name, file } : { ...entry, file });
    }
  }
  if (given.length === 0) {
    chosen.textContent = forbidden > 0 ? 'No leave to change the files: nothing was written.' : 'No .ogg, .oga or .opus file found.';
    return;
  }
  enqueue(given);
}

async function chooseInPlace() {
  let handles;
  try {
    handles = await window.showOpenFilePicker({
      multiple: true, types: [{ description: 'Ogg Vorbis or Opus', accept: { 'audio/ogg': ['.ogg', '.oga', '.opus'] } }],
    });
  } catch {
    return;  // the user closed the picker
  }
  await takeHandles(handles);
}

async function chooseFolder() {
  let folder;
  try {
    folder = await window.showDirectoryPicker({ mode: currentMode() === 'check' || !inPlaceChosen() ? 'read' : 'readwrite' });
  } catch {
    return;
  }
  await takeHandles([folder]);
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
