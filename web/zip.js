// A .zip of files stored as they are (Ogg doesn't compress), written as a Blob of parts: the
// archive's own records, and the Blobs each entry's bytes come from, such as slices of the chosen
// files. Nothing is copied into memory but the records. Entries or offsets past 4 GiB get zip64
// records. Also the CRC-32 that the records need, computed a block at a time.
// Used by the page (zipBlob) and the worker (crc32); runs in node for its own test.
'use strict';

// CRC-32 of zip (reflected polynomial 0xEDB88320), eight bytes a step: table k gives the
// register's change for a byte followed by k zero bytes.
const CRC_TABLES = (() => {
  const tables = Array.from({ length: 8 }, () => new Int32Array(256));
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let bit = 0; bit < 8; bit++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    tables[0][n] = c;
  }
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >>> 8);
  }
  return tables;
})();

// Carries `crc` (0 to begin with, the last result to go on) over `bytes`, a Uint8Array.
function crc32(crc, bytes) {
  const [t0, t1, t2, t3, t4, t5, t6, t7] = CRC_TABLES;
  let c = ~crc;
  let i = 0;
  const whole = bytes.length - (bytes.length % 8);
  for (; i < whole; i += 8) {
    const low = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t7[low & 0xFF] ^ t6[(low >>> 8) & 0xFF] ^ t5[(low >>> 16) & 0xFF] ^ t4[low >>> 24] ^
      t3[bytes[i + 4]] ^ t2[bytes[i + 5]] ^ t1[bytes[i + 6]] ^ t0[bytes[i + 7]];
  }
  for (; i < bytes.length; i++) c = t0[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
  return ~c >>> 0;
}

const ZIP32_LIMIT = 0xFFFFFFFF;  // sizes and offsets at or above it need zip64

// Little-endian record writer.
class Record {
  constructor(length) {
    this.bytes = new Uint8Array(length);
    this.view = new DataView(this.bytes.buffer);
    this.at = 0;
  }
  u16(value) { this.view.setUint16(this.at, value, true); this.at += 2; return this; }
  u32(value) { this.view.setUint32(this.at, value, true); this.at += 4; return this; }
  u64(value) { this.view.setBigUint64(this.at, BigInt(value), true); this.at += 8; return this; }
  raw(bytes) { this.bytes.set(bytes, this.at); this.at += bytes.length; return this; }
}

// MS-DOS time and date of a time in milliseconds, as zip stores them (local time, from 1980).
function dosTime(milliseconds) {
  const d = new Date(Math.max(milliseconds, new Date(1980, 0, 1).getTime()));
  return {
    time: (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1),
    date: ((d.getFullYear() - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate(),
  };
}

// The central header's "version made by": its high byte 3 is Unix. The external attributes then
// hold the file's mode in their high 16 bits.
const MADE_ON_UNIX = 3 << 8;
const UNIX_FILE_MODE = 0o100644;

// Names made unique in the archive: a second "a.ogg" becomes "a (2).ogg".
function uniqueNames(names) {
  const taken = new Set();
  return names.map((name) => {
    let candidate = name;
    const dot = name.lastIndexOf('.') > 0 ? name.lastIndexOf('.') : name.length;
    for (let n = 2; taken.has(candidate.toLowerCase()); n++) {
      candidate = `${name.slice(0, dot)} (${n})${name.slice(dot)}`;
    }
    taken.add(candidate.toLowerCase());
    return candidate;
  });
}

// The archive of `entries`, each {name, size, crc, lastModified, parts}: `parts` are Blobs and
// Uint8Arrays whose bytes, in order, are the entry's `size` bytes with CRC-32 `crc`.
function zipBlob(entries) {
  const encoder = new TextEncoder();
  const names = uniqueNames(entries.map((entry) => entry.name));
  const parts = [];
  const central = [];
  let offset = 0;
  entries.forEach((entry, index) => {
    const name = encoder.encode(names[index]);
    const { time, date } = dosTime(entry.lastModified ?? Date.now());
    const big = entry.size >= ZIP32_LIMIT;
    const needed = big || offset >= ZIP32_LIMIT ? 45 : 20;
    // Local header; a zip64 entry carries both sizes in its extra field.
    const local = new Record(30 + name.length + (big ? 20 : 0))
      .u32(0x04034B50).u16(needed).u16(0x0800).u16(0).u16(time).u16(date).u32(entry.crc)
      .u32(big ? ZIP32_LIMIT : entry.size).u32(big ? ZIP32_LIMIT : entry.size)
      .u16(name.length).u16(big ? 20 : 0).raw(name);
    if (big) local.u16(0x0001).u16(16).u64(entry.size).u64(entry.size);
    // Central header: its zip64 field holds, in order, only the values too large for their field.
    const large = [];
    if (entry.size >= ZIP32_LIMIT) large.push(entry.size, entry.size);
    if (offset >= ZIP32_LIMIT) large.push(offset);
    const extra = large.length ? 4 + 8 * large.length : 0;
    // Made on Unix, as a regular file rw-r--r--: readers such as Info-ZIP's unzip then honour the
    // UTF-8 flag of the names, which they ignore in an entry made on MS-DOS.
    const record = new Record(46 + name.length + extra)
      .u32(0x02014B50).u16(MADE_ON_UNIX | needed).u16(needed).u16(0x0800).u16(0).u16(time).u16(date).u32(entry.crc)
      .u32(Math.min(entry.size, ZIP32_LIMIT)).u32(Math.min(entry.size, ZIP32_LIMIT))
      .u16(name.length).u16(extra).u16(0).u16(0).u16(0).u32(UNIX_FILE_MODE * 0x10000)
      .u32(Math.min(offset, ZIP32_LIMIT)).raw(name);
    if (large.length) {
      record.u16(0x0001).u16(8 * large.length);
      for (const value of large) record.u64(value);
    }
    parts.push(local.bytes, ...entry.parts);
    central.push(record.bytes);
    offset += local.bytes.length + entry.size;
  });
  const directorySize = central.reduce((sum, record) => sum + record.length, 0);
  parts.push(...central);
  const needs64 = offset >= ZIP32_LIMIT || directorySize >= ZIP32_LIMIT || entries.length >= 0xFFFF;
  if (needs64) {
    const end64 = new Record(56).u32(0x06064B50).u64(44).u16(45).u16(45).u32(0).u32(0)
      .u64(entries.length).u64(entries.length).u64(directorySize).u64(offset);
    const locator = new Record(20).u32(0x07064B50).u32(0).u64(offset + directorySize).u32(1);
    parts.push(end64.bytes, locator.bytes);
  }
  const end = new Record(22).u32(0x06054B50).u16(0).u16(0)
    .u16(Math.min(entries.length, 0xFFFF)).u16(Math.min(entries.length, 0xFFFF))
    .u32(Math.min(directorySize, ZIP32_LIMIT)).u32(Math.min(offset, ZIP32_LIMIT)).u16(0);
  parts.push(end.bytes);
  return new Blob(parts, { type: 'application/zip' });
}

if (typeof module === 'object') module.exports = { crc32, zipBlob, uniqueNames };
