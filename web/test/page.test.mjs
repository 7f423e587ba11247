// The page in a real browser: Debian's chromium driven by playwright-core. Each case gives the
// page files through the chooser or a drop and compares what it shows and what it gives back with
// the native command line run on a copy of the same file: the lines, the status, the download's
// name and bytes. No case may log an error, and no request may leave 127.0.0.1.
//   KESTRUNE_SITE=<build-web/site> KESTRUNE_TOOL=<build/kestrune> node --test test/
// KESTRUNE_SCREENSHOT=1 also writes doc/web.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const project = path.resolve(here, '../..');
const site = path.resolve(process.env.KESTRUNE_SITE ?? path.join(project, 'build-web/site'));
const tool = path.resolve(process.env.KESTRUNE_TOOL ?? path.join(project, 'build/kestrune'));
const data = path.join(project, 'tests/data');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-web-'));

let server;
let browser;

before(async () => {
  server = await serve(site);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    // As root in CI the sandbox can't start; the rest keeps chromium off the network.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions'],
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// What the command line does with a copy of `file`: its lines, status and resulting bytes' digest.
function native(file) {
  const copy = path.join(work, 'native-' + path.basename(file));
  execFileSync('cp', ['--sparse=always', file, copy]);
  const run = spawnSync(tool, [copy], { encoding: 'utf8' });
  const result = { lines: run.stdout, status: run.status, digest: digest(copy) };
  fs.rmSync(copy);
  return result;
}

function digest(file) {
  const hash = createHash('sha256');
  const descriptor = fs.openSync(file, 'r');
  const block = Buffer.alloc(8 << 20);
  for (let got; (got = fs.readSync(descriptor, block, 0, block.length, null)) > 0;) {
    hash.update(block.subarray(0, got));
  }
  fs.closeSync(descriptor);
  return hash.digest('hex');
}

// A fresh page, ready to take files, that records errors and every request leaving 127.0.0.1.
async function openPage() {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 900, height: 800 } });
  const problems = [];
  await context.route('**/*', (route) => {
    const url = new URL(route.request().url());
    if (url.hostname !== '127.0.0.1' && url.protocol !== 'blob:' && url.protocol !== 'data:') {
      problems.push('request to ' + url.href);
      return route.abort();
    }
    return route.continue();
  });
  const page = await context.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console: ' + message.text());
  });
  page.on('pageerror', (error) => problems.push('page error: ' + error.message));
  page.on('worker', (worker) => worker.on('console', (message) => {
    if (message.type() === 'error') problems.push('worker console: ' + message.text());
  }));
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  const readyMs = Math.round(await page.evaluate(() => performance.now()));
  return { context, page, problems, readyMs };
}

// Gives the files to the page by the chooser, or by a drop on the drop zone.
async function give(page, files, how) {
  if (how === 'chooser') {
    await page.setInputFiles('input[type=file]', files);
    return;
  }
  const payload = files.map((file) => ({ name: path.basename(file), bytes: [...fs.readFileSync(file)] }));
  const transfer = await page.evaluateHandle((items) => {
    const dt = new DataTransfer();
    for (const item of items) dt.items.add(new File([new Uint8Array(item.bytes)], item.name));
    return dt;
  }, payload);
  await page.dispatchEvent('#drop-zone', 'drop', { dataTransfer: transfer });
}

// Checks each file's result on the page against the command line, in the order given.
async function expectLikeCommandLine(page, files) {
  await page.waitForFunction((count) => document.querySelectorAll('[data-file][data-status]').length === count,
    files.length, { timeout: 600000 });
  const shown = await page.$$eval('[data-file]', (items) => items.map((item) => ({
    name: item.dataset.file,
    status: Number(item.dataset.status),
    lines: item.querySelector('pre').textContent,
    download: item.querySelector('a[download]') !== null,
  })));
  assert.deepEqual(shown.map((item) => item.name), files.map((file) => path.basename(file)));
  for (const [index, file] of files.entries()) {
    const expected = native(file);
    assert.equal(shown[index].lines, expected.lines, file);
    assert.equal(shown[index].status, expected.status, file);
    assert.equal(shown[index].download, expected.status === 0, file);
    if (expected.status === 0) {
      const link = page.locator(`[data-file="${path.basename(file)}"] a[download]`);
      const [download] = await Promise.all([page.waitForEvent('download'), link.click()]);
      assert.equal(download.suggestedFilename(), path.basename(file));
      const saved = path.join(work, 'download-' + path.basename(file));
      await download.saveAs(saved);
      assert.equal(digest(saved), expected.digest, 'the download is the command line\'s patched copy');
      fs.rmSync(saved);
      await download.delete();
    }
  }
}

const cli = path.join(data, 'cli');
const cases = [
  { name: 'a success through the file chooser', how: 'chooser', files: [path.join(data, 'oggenc-44100-stereo-3s.ogg')] },
  { name: 'a success by drag and drop', how: 'drop', files: [path.join(data, 'ffmpeg-44100-mono-12s.ogg')] },
  {
    name: 'several files at once, one refused among them', how: 'chooser', screenshot: true,
    files: [path.join(data, 'vlc-44100-stereo-4s.ogg'), path.join(cli, 'riff.ogg'),
      path.join(data, 'oggz-chop-8000-mono-from-10s.ogg')],
  },
  { name: 'a refused file that is not Vorbis', how: 'chooser', files: [path.join(cli, 'vorbis-version-1.ogg')] },
  { name: 'a chained file', how: 'drop', files: [path.join(data, 'oggenc-chained-44100-22050.ogg')] },
];

for (const c of cases) {
  test(c.name, async (t) => {
    const { context, page, problems, readyMs } = await openPage();
    t.diagnostic(`ready ${readyMs} ms after navigation`);
    await give(page, c.files, c.how);
    await expectLikeCommandLine(page, c.files);
    if (c.screenshot) {
      const shot = path.join(path.dirname(site), 'web.png');
      await page.screenshot({ path: shot, fullPage: true });
      if (process.env.KESTRUNE_SCREENSHOT) fs.copyFileSync(shot, path.join(project, 'doc/web.png'));
    }
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// Where the WebAssembly can't be loaded the page says so, and takes no file.
test('a page whose WebAssembly fails to load says so', async () => {
  const context = await browser.newContext();
  await context.route('**/*.wasm', (route) => route.fulfill({ status: 404, body: '' }));
  const page = await context.newPage();
  await page.goto(server.url);
  const notice = page.locator('#notice');
  await notice.waitFor({ state: 'visible', timeout: 30000 });
  assert.match(await notice.textContent(), /could not be loaded/);
  assert.equal(await page.locator('input[type=file]').isDisabled(), true);
  await context.close();
});

// The peak resident memory of chromium's renderer processes, which hold the page and its worker.
function rendererPeakKiB() {
  let peak = 0;
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const hwm = /VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      peak = Math.max(peak, Number(hwm?.[1] ?? 0));
    } catch {
      // the process ended meanwhile
    }
  }
  return peak;
}

test('a sparse 2 GiB file through the file chooser', async (t) => {
  // A real file's pages but its last at the start, a hole, and its last page at the end.
  const real = fs.readFileSync(path.join(data, 'oggenc-44100-stereo-3s.ogg'));
  const lastPage = real.lastIndexOf(Buffer.from('OggS'));
  const big = path.join(work, 'big-2GiB.ogg');
  fs.writeFileSync(big, real.subarray(0, lastPage));
  const size = 2 * 1024 ** 3;
  execFileSync('truncate', ['-s', String(size - (real.length - lastPage)), big]);
  fs.appendFileSync(big, real.subarray(lastPage));
  assert.equal(fs.statSync(big).size, size);

  const { context, page, problems } = await openPage();
  const started = Date.now();
  await give(page, [big], 'chooser');
  await page.waitForSelector('[data-file][data-status]', { timeout: 600000 });
  t.diagnostic(`2 GiB file patched in ${Date.now() - started} ms; renderer peak ${rendererPeakKiB()} KiB`);
  assert.ok(rendererPeakKiB() < 512 * 1024, 'the tab stays far below the file\'s size');
  await expectLikeCommandLine(page, [big]);
  assert.deepEqual(problems, []);
  await context.close();
  fs.rmSync(big);
});
