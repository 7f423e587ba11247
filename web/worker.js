// Runs the tool's WebAssembly build on one file at a time, off the page's thread. The tool asks
// for the parts of the file it reads; they come from the File in large blocks, read into buffers
// that are used again and again, so that a scan over gigabytes costs few reads and its memory
// does not grow with the file.
// Messages in: {id, file, mode, block}, to run the tool on `file` in `mode` ('patch', 'check' or
// 'restore'), reading `block` bytes at a time. Out: {id, progress: bytes read} now and then while
// the tool runs, then {id, report, lines, reason, patch}: the report is the object the command
// line's --json prints for the file (doc/kestrune.schema.json), lines are the lines it prints
// without --json, reason is why a refused file was refused (its standard-error reason), and patch
// is {offset, bytes} of the header written, to write into the file or splice into the download, or
// null.
// And {id, crcOf: file, patch, block}, for the CRC-32 of the patched copy: out {id, crc}, with
// progress as above, or {id, error}.
'use strict';
importScripts('kestrune.js', 'zip.js');

const PROGRESS_EVERY_MS = 100;

// Reads from a "byob" `reader` into `buffer` (an ArrayBuffer) until `wanted` bytes have come or
// the stream ends; resolves to {buffer, length}. Each read takes the buffer and hands it back,
// holding the bytes, also at the end.
async function readInto(reader, buffer, wanted) {
  let length = 0;
  while (length < wanted) {
    const { done, value } = await reader.read(new Uint8Array(buffer, length, wanted - length));
    if (value) buffer = value.buffer;
    if (done) break;
    length += value.byteLength;
  }
  return { buffer, length };
}

// Fills `buffer` from the start of `blob`, up to its size; resolves to {buffer, length}. Where
// the browser can read a Blob's stream into a given buffer (a "byob" reader), no memory is
// allocated; elsewhere each read returns a new buffer.
async function fill(blob, buffer) {
  let reader;
  try {
    reader = blob.stream().getReader({ mode: 'byob' });
  } catch {
    const bytes = await blob.arrayBuffer();
    return { buffer: bytes, length: bytes.byteLength };
  }
  const got = await readInto(reader, buffer, Math.min(buffer.byteLength, blob.size));
  reader.releaseLock();
  return got;
}

// Posts the bytes read so far, at most every PROGRESS_EVERY_MS.
function reporter(id) {
  let reported = performance.now();
  return (read) => {
    const now = performance.now();
    if (now - reported >= PROGRESS_EVERY_MS) {
      reported = now;
      postMessage({ id, progress: read });
    }
  };
}

// The File being patched, and the last two blocks read from it: the tool reads the end of the
// file downwards, and a read may straddle two blocks. When it moves down, the block below is
// asked for at once, so that the browser reads it while the tool works on this one.
let current = null;

function cachedBlock(start) {
  return current.blocks.find((block) => block.start === start);
}

function startRead(start, spare) {
  const end = Math.min(start + current.blockSize, current.file.size);
  const buffer = spare?.byteLength >= end - start ? spare : new ArrayBuffer(current.blockSize);
  return { start, end, reading: fill(current.file.slice(start, end), buffer) };
}

async function loadBlock(start) {
  let spare = current.blocks.length === 2 ? current.blocks.pop().buffer : null;
  let read = current.next?.start === start ? current.next : null;
  current.next = null;
  if (!read) {
    read = startRead(start, spare);
    spare = null;
  }
  const { buffer, length } = await read.reading;
  if (length !== read.end - read.start) throw new Error('short read');
  const down = current.blocks.length > 0 && start < current.blocks[0].start;
  current.blocks.unshift({ start, buffer, bytes: new Uint8Array(buffer, 0, length) });
  current.read += length;
  current.report(current.read);
  if (down && start > 0) {
    current.next = startRead(start - current.blockSize, spare);
    current.next.reading.catch(() => {});  // a failed read ahead fails when the tool asks for it
  }
}

// Copies what the tool asks for from the blocks held, or gives null when one must first be read.
function copyHeld(offset, length, into, heap) {
  const end = Math.min(offset + length, current.file.size);
  for (let at = offset; at < end;) {
    const block = cachedBlock(at - (at % current.blockSize));
    if (!block) return null;
    const from = at - block.start;
    const count = Math.min(end - at, block.bytes.length - from);
    heap.set(block.bytes.subarray(from, from + count), into + (at - offset));
    at += count;
  }
  return Math.max(end - offset, 0);
}

const ready = createKestrune({
  // Called by the tool (read_file in kestrune_web.cpp) for `length` bytes at `offset`, to be
  // copied into its memory at `into`: returns the count copied, or -1 when the read fails. Copies
  // at once from the blocks held; otherwise suspends the tool until the missing blocks are read.
  readFile(offset, length, into, asyncify) {
    if (asyncify.state === asyncify.State.Normal) {
      const copied = copyHeld(offset, length, into, this.HEAPU8);
      if (copied !== null) return copied;
    }
    return asyncify.handleSleep((wakeUp) => {
      (async () => {
        const end = Math.min(offset + length, current.file.size);
        for (let at = offset - (offset % current.blockSize); at < end; at += current.blockSize) {
          if (!cachedBlock(at)) await loadBlock(at);
        }
        return copyHeld(offset, length, into, this.HEAPU8) ?? -1;
      })().then(wakeUp, () => wakeUp(-1));
    });
  },
});

ready.then(
  () => postMessage({ ready: true }),
  (error) => postMessage({ failed: String(error) }));

// The CRC-32 of `file` with `patch` spliced in, reading it from start to end through one stream,
// a block at a time into one buffer.
async function patchedCrc(id, file, patch, blockSize) {
  const report = reporter(id);
  const end = patch.offset + patch.bytes.length;
  let reader = null;
  try {
    reader = file.stream().getReader({ mode: 'byob' });
  } catch {
    // Without "byob" readers each block is read on its own.
  }
  let crc = 0;
  let buffer = new ArrayBuffer(blockSize);
  for (let at = 0; at < file.size;) {
    const wanted = Math.min(blockSize, file.size - at);
    let length;
    ({ buffer, length } = reader
      ? await readInto(reader, buffer, wanted)
      : await fill(file.slice(at, at + wanted), buffer));
    if (length !== wanted) throw new Error('short read');
    const bytes = new Uint8Array(buffer, 0, length);
    if (at < end && at + length > patch.offset) {
      const from = Math.max(patch.offset, at);
      const to = Math.min(end, at + length);
      bytes.set(patch.bytes.subarray(from - patch.offset, to - patch.offset), from - at);
    }
    crc = crc32(crc, bytes);
    at += length;
    report(at);
  }
  return crc;
}

onmessage = async (event) => {
  const { id, file, mode, block, crcOf, patch: splice } = event.data;
  if (crcOf) {
    try {
      postMessage({ id, crc: await patchedCrc(id, crcOf, splice, block) });
    } catch (error) {
      postMessage({ id, error: String(error) });
    }
    return;
  }
  const tool = await ready;
  current = { file, blockSize: block, blocks: [], read: 0, report: reporter(id) };
  const modes = { patch: 0, check: 1, restore: 2 };
  const run = await tool.ccall('kestrune_run', 'number', ['string', 'number', 'number'],
    [file.name, file.size, modes[mode] ?? 0], { async: true });
  try {
    const report = JSON.parse(tool.UTF8ToString(tool._kestrune_report(run)));
    const lines = tool.UTF8ToString(tool._kestrune_lines(run));
    const reason = tool.UTF8ToString(tool._kestrune_reason(run));
    let patch = null;
    // A file whose page held the position already gets no bytes to write: its copy is itself.
    if (tool._kestrune_patch_offset(run) >= 0) {
      const at = tool._kestrune_patch_bytes(run);
      patch = {
        offset: tool._kestrune_patch_offset(run),
        bytes: tool.HEAPU8.slice(at, at + tool._kestrune_patch_length(run)),
      };
    }
    postMessage({ id, report, lines, reason, patch });
  } finally {
    tool._kestrune_free(run);
    current = null;
  }
};
