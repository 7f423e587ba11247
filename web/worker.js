// Runs the tool's WebAssembly build on one file at a time, off the page's thread. The tool asks
// for the parts of the file it reads; they come straight from the File, a slice at a time, so the
// file is never copied whole into memory. Messages: {id, file} in, {id, status, lines, patch} out,
// where patch is {offset, bytes} of the header to splice into the download, or null.
'use strict';
importScripts('kestrune.js');

const reader = new FileReaderSync();
let current = null;  // the File being patched

const ready = createKestrune({
  // Called by the tool (read_file in kestrune_web.cpp) for `length` bytes at `offset`.
  readFile(offset, length, into) {
    try {
      const bytes = new Uint8Array(reader.readAsArrayBuffer(current.slice(offset, offset + length)));
      this.HEAPU8.set(bytes, into);
      return bytes.length;
    } catch (error) {
      return -1;
    }
  },
});

ready.then(
  () => postMessage({ ready: true }),
  (error) => postMessage({ failed: String(error) }));

onmessage = async (event) => {
  const { id, file } = event.data;
  const tool = await ready;
  current = file;
  const run = tool._kestrune_patch(file.size);
  try {
    const status = tool._kestrune_status(run);
    const lines = tool.UTF8ToString(tool._kestrune_lines(run));
    let patch = null;
    if (status === 0) {
      const at = tool._kestrune_patch_bytes(run);
      patch = {
        offset: tool._kestrune_patch_offset(run),
        bytes: tool.HEAPU8.slice(at, at + tool._kestrune_patch_length(run)),
      };
    }
    postMessage({ id, status, lines, patch });
  } finally {
    tool._kestrune_free(run);
    current = null;
  }
};
