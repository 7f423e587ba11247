// Independent readers of a .zip, for the tests: Info-ZIP's unzip and Python's zipfile.
import { execFileSync } from 'node:child_process';

// What Python's zipfile makes of an archive: each entry's name, size, method and SHA-256. Reading
// an entry to its end checks its CRC.
export function pythonZipView(file) {
  const script = `
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    out = []
    for info in z.infolist():
        h = hashlib.sha256()
        with z.open(info) as f:
            for block in iter(lambda: f.read(1 << 22), b""):
                h.update(block)
        out.append([info.filename, info.file_size, info.compress_type, h.hexdigest()])
    print(json.dumps(out))`;
  return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8', maxBuffer: 1 << 24 }));
}

// unzip's test of every entry, or of the named ones; throws when any fails.
export function unzipTest(file, ...names) {
  execFileSync('unzip', ['-tq', file, ...names]);
}

// unzip's listing.
export function unzipList(file) {
  return execFileSync('unzip', ['-l', file], { encoding: 'utf8' });
}
