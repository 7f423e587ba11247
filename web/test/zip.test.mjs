// The page's .zip writer (zip.js) checked by independent readers: Info-ZIP's `unzip -t` and
// Python's zipfile read back what it writes, for small entries with any names and for entries
// and offsets past 4 GiB, which need zip64 records. The large input is a sparse file, and the
// archive is written sparse too, so the case costs little disk.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pythonZipView, unzipList, unzipTest } from './zip_readers.mjs';

const require = createRequire(import.meta.url);
const { crc32, zipBlob, uniqueNames } = require('../zip.js');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-zip-'));
after(() => fs.rmSync(work, { recursive: true, force: true }));

// Writes `blob` to `file`, skipping runs of zeros so that they stay holes.
async function writeSparse(blob, file) {
  const descriptor = fs.openSync(file, 'w');
  const reader = blob.stream().getReader();
  let zeros = Buffer.alloc(0);
  let at = 0;
  for (let chunk; !(chunk = await reader.read()).done;) {
    const bytes = Buffer.from(chunk.value.buffer, chunk.value.byteOffset, chunk.value.byteLength);
    if (zeros.length !== bytes.length) zeros = Buffer.alloc(bytes.length);
    if (!zeros.equals(bytes)) fs.writeSync(descriptor, bytes, 0, bytes.length, at);
    at += bytes.length;
  }
  fs.ftruncateSync(descriptor, at);
  fs.closeSync(descriptor);
}

// The CRC-32 of a large file, by Python's zlib.
function crcOfFile(file) {
  const script = `
import sys, zlib
crc = 0
with open(sys.argv[1], "rb") as f:
    for block in iter(lambda: f.read(1 << 24), b""):
        crc = zlib.crc32(block, crc)
print(crc)`;
  return Number(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
}

function sha256(bytes) {
  return require('node:crypto').createHash('sha256').update(bytes).digest('hex');
}

test('CRC-32 agrees with the zip reference value and goes on across blocks', () => {
  const text = new TextEncoder().encode('123456789');
  assert.equal(crc32(0, text), 0xCBF43926);
  const bytes = Uint8Array.from({ length: 1000 }, (_, i) => (i * 7919) & 0xFF);
  assert.equal(crc32(crc32(0, bytes.subarray(0, 333)), bytes.subarray(333)), crc32(0, bytes));
  assert.equal(crc32(0, new Uint8Array(0)), 0);
});

test('names are made unique as Windows would compare them', () => {
  assert.deepEqual(uniqueNames(['a.ogg', 'b.ogg', 'a.ogg', 'A.ogg', 'noext', 'noext', '.ogg', '.ogg']),
    ['a.ogg', 'b.ogg', 'a (2).ogg', 'A (3).ogg', 'noext', 'noext (2)', '.ogg', '.ogg (2)']);
});

test('small entries, stored, read back by unzip and Python', async () => {
  const contents = {
    'song.ogg': new TextEncoder().encode('OggS pretend audio'),
    'Şarkı 音楽 🎵.ogg': Uint8Array.from({ length: 70000 }, (_, i) => (i * 31) & 0xFF),
    'empty.ogg': new Uint8Array(0),
  };
  const entries = [];
  for (const [name, bytes] of Object.entries(contents)) {
    // An entry's bytes come in parts, as the page gives them: slices around a new header.
    const cut = Math.min(5, bytes.length);
    entries.push({
      name, size: bytes.length, crc: crc32(0, bytes), lastModified: Date.UTC(2026, 11, 14, 12),
      parts: [new Blob([bytes.subarray(0, cut)]), bytes.subarray(cut)],
    });
  }
  entries.push({ ...entries[0] });  // the same name twice
  const file = path.join(work, 'small.zip');
  await writeSparse(zipBlob(entries), file);

  unzipTest(file);
  // Info-ZIP lists the names as they were given, not as MS-DOS code page bytes.
  const listing = unzipList(file);
  for (const name of [...Object.keys(contents), 'song (2).ogg']) assert.ok(listing.includes(name), listing);
  assert.deepEqual(pythonZipView(file), [
    ...Object.entries(contents).map(([name, bytes]) => [name, bytes.length, 0, sha256(bytes)]),
    ['song (2).ogg', contents['song.ogg'].length, 0, sha256(contents['song.ogg'])],
  ]);
});

test('an entry over 4 GiB and one after it get zip64 records', async () => {
  const size = 4 * 1024 ** 3 + 100;
  const big = path.join(work, 'big.ogg');
  const descriptor = fs.openSync(big, 'w');
  fs.writeSync(descriptor, Buffer.from('OggS at the start'), 0, 17, 0);
  fs.writeSync(descriptor, Buffer.from('and bytes past 4 GiB'), 0, 20, size - 20);
  fs.closeSync(descriptor);
  const blob = await fs.openAsBlob(big);
  const small = new TextEncoder().encode('after the big one');
  const file = path.join(work, 'zip64.zip');
  await writeSparse(zipBlob([
    { name: 'big.ogg', size, crc: crcOfFile(big), parts: [blob] },
    { name: 'small.ogg', size: small.length, crc: crc32(0, small), parts: [small] },
  ]), file);

  // unzip checks the small entry, which it finds by its zip64 offset; Python reads both whole.
  assert.match(unzipList(file), /4294967396\s.*big\.ogg/);
  unzipTest(file, 'small.ogg');
  const view = pythonZipView(file);
  assert.deepEqual(view.map(([name, length]) => [name, length]), [['big.ogg', size], ['small.ogg', small.length]]);
  assert.equal(view[1][3], sha256(small));
  fs.rmSync(file);
  fs.rmSync(big);
});
