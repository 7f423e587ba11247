// The page in a real browser: Debian's chromium driven by playwright-core. Each case gives the
// page files through the chooser or a drop and compares what it shows and what it gives back with
// the native command line run on a copy of the same file: the lines, the status, the download's
// name and bytes. No case may log an error, and no request may leave 127.0.0.1.
//   KESTRUNE_SITE=<build-web/site> KESTRUNE_TOOL=<build/kestrune> node --test test/
// KESTRUNE_SCREENSHOT=1 also writes the screenshots into doc/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { HEADERS, POLICY, serve } from './serve.mjs';
import { pythonZipView, unzipTest } from './zip_readers.mjs';
import { rendererPeakKiB } from './renderer_memory.mjs';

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

// What the command line does with a copy of `file` in `mode` ('patch', 'check' or 'restore'): its
// lines, status, resulting bytes' digest and time. Each file is run once in each mode: a test
// that asks again, as the large files' do for their zip, gets the same result without copying
// and hashing gigabytes anew.
const nativeResults = new Map();
function native(file, mode = 'patch') {
  const key = `${mode} ${file}`;
  if (!nativeResults.has(key)) {
    const copy = path.join(work, 'native-' + path.basename(file));
    execFileSync('cp', ['--sparse=always', file, copy]);
    const started = process.hrtime.bigint();
    const run = spawnSync(tool, mode === 'patch' ? [copy] : ['--' + mode, copy], { encoding: 'utf8' });
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    nativeResults.set(key, { lines: run.stdout, status: run.status, digest: digest(copy), ms });
    fs.rmSync(copy);
  }
  return nativeResults.get(key);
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

// A fresh page, ready to take files, that records errors, failed requests and every request
// leaving 127.0.0.1.
async function openPage({ width = 900, height = 800, colorScheme = 'light', hasTouch = false } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width, height }, colorScheme, hasTouch });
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
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`status ${response.status()}: ${response.url()}`);
  });
  page.on('worker', (worker) => worker.on('console', (message) => {
    if (message.type() === 'error') problems.push('worker console: ' + message.text());
  }));
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  const readyMs = Math.round(await page.evaluate(() => performance.now()));
  return { context, page, problems, readyMs };
}

// Gives the files to the page by the chooser, or by a drop on the drop zone, as copies: where the
// browser could change them in place, copies are chosen first.
async function give(page, files, how) {
  if (await page.isVisible('#where')) await page.check('input[name="where"][value="copies"]');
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

// Waits until `count` files have a result.
async function waitForResults(page, count, timeout = 600000) {
  await page.waitForFunction((n) => document.querySelectorAll('[data-file][data-status]').length === n,
    count, { timeout });
}

// Saves a download that `action` starts; resolves to the saved file's path, its suggested name
// and the time until the browser began the download.
async function saveDownload(page, action, name) {
  const started = Date.now();
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 600000 }), action()]);
  const ms = Date.now() - started;
  const saved = path.join(work, 'download-' + name);
  await download.saveAs(saved);
  await download.delete();
  return { saved, suggested: download.suggestedFilename(), ms };
}

// Checks each file's result on the page against the command line, in the order given: the lines,
// the status, and a download of the changed copy exactly where the command line changes the file.
async function expectLikeCommandLine(page, files, mode = 'patch') {
  await waitForResults(page, files.length);
  const shown = await page.$$eval('[data-file]', (items) => items.map((item) => ({
    name: item.dataset.file,
    status: Number(item.dataset.status),
    lines: item.querySelector('pre').textContent,
    download: item.querySelector('a[download]') !== null,
  })));
  assert.deepEqual(shown.map((item) => item.name), files.map((file) => path.basename(file)));
  for (const [index, file] of files.entries()) {
    const expected = native(file, mode);
    const changed = expected.digest !== digest(file);
    assert.equal(shown[index].lines, expected.lines, file);
    assert.equal(shown[index].status, expected.status, file);
    assert.equal(shown[index].download, changed || (mode === 'patch' && expected.status === 0), file);
    if (shown[index].download) {
      const link = page.locator(`[data-file="${path.basename(file)}"] a[download]`);
      const { saved, suggested } = await saveDownload(page, () => link.click(), path.basename(file));
      assert.equal(suggested, path.basename(file));
      assert.equal(digest(saved), expected.digest, 'the download is the command line\'s patched copy');
      fs.rmSync(saved);
    }
  }
}

const cli = path.join(data, 'cli');
const several = [path.join(data, 'vlc-44100-stereo-4s.ogg'), path.join(cli, 'riff.ogg'),
  path.join(data, 'oggz-chop-8000-mono-from-10s.ogg')];
const cases = [
  { name: 'a success through the file chooser', how: 'chooser', files: [path.join(data, 'oggenc-44100-stereo-3s.ogg')] },
  { name: 'a success by drag and drop', how: 'drop', files: [path.join(data, 'ffmpeg-44100-mono-12s.ogg')] },
  { name: 'several files at once, one refused among them', how: 'chooser', files: several, summary: '2 patched, 1 refused' },
  { name: 'a refused file that is not Vorbis', how: 'chooser', files: [path.join(cli, 'vorbis-version-1.ogg')] },
  { name: 'a chained file', how: 'drop', files: [path.join(data, 'oggenc-chained-44100-22050.ogg')] },
  { name: 'Opus files, one behind a Skeleton track', how: 'chooser',
    files: [path.join(data, 'opusenc-48000-stereo-5s.opus'), path.join(data, 'oggz-chop-skeleton-opus-3s.opus')] },
];

for (const c of cases) {
  test(c.name, async (t) => {
    const { context, page, problems, readyMs } = await openPage();
    t.diagnostic(`ready ${readyMs} ms after navigation`);
    await give(page, c.files, c.how);
    await expectLikeCommandLine(page, c.files);
    if (c.summary) assert.equal(await page.textContent('#summary'), c.summary);
    assert.deepEqual(problems, []);
    await context.close();
  });
}

// The drop zone is the chooser's label: a click or tap anywhere on it, or Enter or Space on the
// chooser inside it, opens the chooser, and the zone then names what was chosen.
test('the drop zone opens the file chooser by click, tap and keyboard', async () => {
  const { context, page, problems } = await openPage({ width: 390, height: 844, hasTouch: true });
  // Where the browser could change the files in place, copies are chosen: the zone then takes them.
  if (await page.isVisible('#where')) await page.check('input[name="where"][value="copies"]');
  assert.equal(await page.isHidden('#results-section'), true, 'no results section before any file');
  const zone = await page.locator('#drop-zone').boundingBox();
  assert.ok(zone.height >= 44, `the zone is ${zone.height} px high`);
  // Each way must raise a chooser; all but the last are dismissed with no file.
  const opens = async (way, how) => {
    const [chooser] = await Promise.all([
      page.waitForEvent('filechooser', { timeout: 5000 }).catch(() => assert.fail(`${way} opens no chooser`)),
      how(),
    ]);
    assert.equal(chooser.isMultiple(), true);
    return chooser;
  };
  const dismiss = (chooser) => chooser.setFiles([]);
  await dismiss(await opens('a tap near its corner', () => page.tap('#drop-zone', { position: { x: 12, y: 12 } })));
  await dismiss(await opens('a click on its text', () => page.click('#drop-zone .zone-help')));
  await dismiss(await opens('Enter', async () => {
    await page.focus('#files');
    await page.keyboard.press('Enter');
  }));
  const chooser = await opens('Space', async () => {
    await page.focus('#files');
    await page.keyboard.press(' ');
  });
  const file = path.join(data, 'oggenc-44100-stereo-3s.ogg');
  await chooser.setFiles(file);
  await expectLikeCommandLine(page, [file]);
  assert.equal(await page.textContent('#chosen'), 'Chosen: oggenc-44100-stereo-3s.ogg');
  assert.deepEqual(problems, []);
  await context.close();
});

// Waiting files say so in words; Clear empties the list, and the page takes files again. What a
// row says when it appears is recorded as it appears, whatever the speed of the runs after it.
test('waiting files say so, and Clear empties the list', async () => {
  const { context, page, problems } = await openPage();
  await page.evaluate(() => {
    window.firstWords = [];
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const row of change.addedNodes) {
          if (row.dataset?.file) {
            window.firstWords.push([row.dataset.file, row.querySelector('.verdict').textContent,
              row.querySelectorAll('pre').length]);
          }
        }
      }
    }).observe(document.getElementById('results'), { childList: true });
  });
  await give(page, several, 'chooser');
  await waitForResults(page, several.length);
  assert.deepEqual(await page.evaluate(() => window.firstWords),
    several.map((file, index) => [path.basename(file), index === 0 ? 'Working…' : 'Waiting…', 0]),
    'each row after the first first says it waits, with no empty box');
  await page.click('#clear');
  assert.equal(await page.locator('[data-file]').count(), 0);
  assert.equal(await page.isHidden('#results-section'), true);
  assert.equal(await page.textContent('#chosen'), 'No file chosen yet.');
  await give(page, several.slice(0, 1), 'chooser');
  await expectLikeCommandLine(page, several.slice(0, 1));
  assert.equal(await page.textContent('#summary'), '1 patched, 0 refused');
  assert.deepEqual(problems, []);
  await context.close();
});

// The page says which version it is, and links to its source, its licence and the command line's
// downloads.
test('the page shows its version and links to its source, licence and downloads', async () => {
  const { context, page, problems } = await openPage();
  const version = spawnSync(tool, ['--version'], { encoding: 'utf8' }).stdout.trim().replace(/^kestrune /, '');
  assert.equal(await page.textContent('footer #version'), version);
  const links = await page.$$eval('footer a', (all) => all.map((a) => [a.textContent, a.href]));
  assert.deepEqual(links.map(([text]) => text), ['Source', 'MIT licence', 'The command line for Windows and Linux']);
  for (const [, href] of links) assert.match(href, /^https:\/\/github\.com\/kestrune\/kestrune(\/|$)/);
  assert.deepEqual(problems, []);
  await context.close();
});

// The site sends the policy of the page's <meta> to the worker as well, in the headers the guide
// gives, and every request the page makes is served.
test('the site is served with the headers the guide gives, and every request succeeds', async () => {
  const guide = fs.readFileSync(path.join(project, 'doc', 'guide.md'), 'utf8');
  for (const [name, value] of Object.entries(HEADERS)) {
    assert.ok(guide.includes(`${name}: ${value}`), `doc/guide.md gives ${name}: ${value}`);
  }
  assert.ok(guide.includes(`application/wasm`), 'doc/guide.md gives the .wasm type');
  const from = server.requests.length;
  const { context, page, problems } = await openPage();
  const meta = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  assert.equal(meta, POLICY.replace("; frame-ancestors 'none'", ''), 'the <meta> policy is the header\'s');
  const served = await page.evaluate(async () => {
    const headers = async (name) => Object.fromEntries((await fetch(name)).headers);
    return { worker: await headers('worker.js'), wasm: await headers('kestrune.wasm') };
  });
  assert.equal(served.worker['content-security-policy'], POLICY);
  assert.equal(served.wasm['content-type'], 'application/wasm');
  assert.equal(served.wasm['x-content-type-options'], 'nosniff');
  const requested = server.requests.slice(from);
  assert.deepEqual(requested.filter((r) => r.status !== 200), [], 'every request of the page is served');
  assert.ok(requested.some((r) => r.path === '/icon.svg'), 'the icon is the site\'s own');
  assert.deepEqual(problems, []);
  await context.close();
});

// The web build packs the site for publishing: kestrune-web-<version>.zip next to it, holding
// the folder kestrune-web-<version>/ with every file of the site, byte for byte.
test('the site is packed for publishing as built', () => {
  const packs = fs.readdirSync(path.dirname(site)).filter((name) => /^kestrune-web-\d+\.\d+\.\d+\.zip$/.test(name));
  assert.equal(packs.length, 1, 'one kestrune-web-<version>.zip');
  const folder = packs[0].slice(0, -'.zip'.length);
  unzipTest(path.join(path.dirname(site), packs[0]));
  const entries = pythonZipView(path.join(path.dirname(site), packs[0])).filter(([name]) => !name.endsWith('/'));
  const files = fs.readdirSync(site).sort();
  assert.deepEqual(entries.map(([name]) => name).sort(), files.map((name) => `${folder}/${name}`));
  for (const [name, , , sha] of entries) {
    assert.equal(sha, digest(path.join(site, path.basename(name))), name);
  }
});

// Where the WebAssembly can't be loaded the page says so in plain words, and takes no file.
test('a page whose WebAssembly fails to load says so, and its drop zone is off', async () => {
  const context = await browser.newContext();
  await context.route('**/*.wasm', (route) => route.fulfill({ status: 404, body: '' }));
  const page = await context.newPage();
  await page.goto(server.url);
  const notice = page.locator('#notice');
  await notice.waitFor({ state: 'visible', timeout: 30000 });
  assert.match(await notice.locator('strong').textContent(), /^kestrune could not start in this page\.$/);
  assert.match(await notice.textContent(), /Reload the page/);
  assert.match(await page.textContent('#notice-detail'), /^Detail: /, 'the technical detail follows, apart');
  assert.equal(await page.locator('input[type=file]').isDisabled(), true);
  assert.equal(await page.getAttribute('#drop-zone', 'aria-disabled'), 'true');
  assert.match(await page.getAttribute('#drop-zone', 'class'), /\bdisabled\b/);
  assert.equal(await page.locator('#drop-zone').isEnabled(), false, 'the zone is off for assistive technology too');
  await Promise.all([
    assert.rejects(page.waitForEvent('filechooser', { timeout: 1000 }), 'no chooser opens'),
    page.click('#drop-zone', { force: true }),
  ]);
  await page.screenshot({ path: path.join(path.dirname(site), 'web-failed.png') });
  await context.close();
});

// A real file followed by zeros up to `size` bytes, as a preallocated or interrupted download
// leaves it; sparse, so it costs no disk.
function padded(name, size, real = 'oggenc-8000-mono-30s.ogg') {
  const file = path.join(work, name);
  fs.copyFileSync(path.join(data, real), file);
  execFileSync('truncate', ['-s', String(size), file]);
  return file;
}

// The whole tail is read, a block at a time: progress shows while it runs, and the result is the
// command line's. Its time is reported, not asserted (bench/README.md has the figures).
test('a 1 GiB file of zeros after its last page shows its progress and ends like the command line', async (t) => {
  const big = padded('zeros-1GiB.ogg', 1024 ** 3);
  const { context, page, problems } = await openPage();
  const started = Date.now();
  await give(page, [big], 'chooser');
  await page.waitForSelector('[data-state="running"] .progress button', { timeout: 30000 });
  const progress = await page.textContent('[data-state="running"] .progress span');
  assert.equal(await page.$eval('[data-state="running"] .progress', (row) => row.getBoundingClientRect().top), 0,
    'the progress and Stop stay at the top of the window');
  assert.match(progress, /^Scanned [\d.]+ (bytes|KB|MB|GB) of 1\.07 GB$/);
  // The page makes room for the pinned bar: at the top of the page it covers no heading.
  const bottom = await page.$eval('[data-state="running"] .progress', (row) => row.getBoundingClientRect().bottom);
  await page.evaluate(() => window.scrollTo(0, 0));
  for (const heading of ['h1', '#results-title']) {
    assert.ok(await page.$eval(heading, (h) => h.getBoundingClientRect().top) >= bottom, `the bar covers ${heading}`);
  }
  await waitForResults(page, 1);
  t.diagnostic(`1 GiB of zeros: page ${Date.now() - started} ms, command line ${native(big).ms.toFixed(0)} ms; ` +
    `renderer peak ${rendererPeakKiB()} KiB; progress seen: ${progress}`);
  assert.equal(await page.locator('.progress').count(), 0, 'the progress row goes with the run');
  await expectLikeCommandLine(page, [big]);
  assert.deepEqual(problems, []);
  await context.close();
  fs.rmSync(big);
});

// Stop ends the long run at once, offers nothing for that file, and the next file still runs.
test('Stop ends a long run, leaves the file unchanged, and the next file runs', async () => {
  const big = padded('zeros-8GiB.ogg', 8 * 1024 ** 3);
  const before = fs.statSync(big);
  const next = path.join(data, 'oggenc-44100-stereo-3s.ogg');
  const { context, page, problems } = await openPage();
  await give(page, [big, next], 'chooser');
  await page.click('[data-state="running"] .progress button', { timeout: 30000 });
  const stopped = page.locator('[data-file="zeros-8GiB.ogg"]');
  await page.waitForSelector('[data-file="zeros-8GiB.ogg"][data-state="stopped"]');
  assert.equal(await stopped.locator('.verdict').textContent(), 'Stopped: the file is unchanged.');
  assert.equal(await stopped.locator('a[download], pre, .progress').count(), 0);
  assert.equal(await stopped.locator('.again').count(), 1, 'a stopped file can run again');
  await page.waitForSelector(`[data-file="${path.basename(next)}"][data-status]`, { timeout: 60000 });
  const item = page.locator(`[data-file="${path.basename(next)}"]`);
  assert.equal(await item.locator('pre').textContent(), native(next).lines);
  assert.equal(await page.textContent('#summary'), '1 patched, 0 refused, 1 stopped');
  const after = fs.statSync(big);
  assert.deepEqual([after.size, after.mtimeMs], [before.size, before.mtimeMs]);
  assert.deepEqual(problems, []);
  await context.close();
  fs.rmSync(big);
});

// "Download all": one .zip of the patched copies, stored, each under its own name and equal byte
// for byte to the command line's result; refused files are left out.
async function downloadAll(page, files, name = 'kestrune-patched.zip') {
  const { saved, suggested, ms } = await saveDownload(page, () => page.click('#download-all'), 'all.zip');
  assert.equal(suggested, name);
  const expected = files.map((file) => ({ file, ...native(file) })).filter((result) => result.status === 0);
  return { saved, expected, ms };
}

test('Download all gives a zip of 20 patched copies, each the command line\'s', async (t) => {
  const files = fs.readdirSync(data).filter((name) => name.endsWith('.ogg')).sort().slice(0, 20)
    .map((name) => path.join(data, name));
  assert.equal(files.length, 20);
  const { context, page, problems } = await openPage();
  await give(page, files, 'chooser');
  await waitForResults(page, files.length);
  const { saved, expected, ms } = await downloadAll(page, files);
  t.diagnostic(`20 files and their zip, ready to save in ${ms} ms: renderer peak ${rendererPeakKiB()} KiB; ` +
    `zip ${fs.statSync(saved).size} bytes`);
  unzipTest(saved);
  assert.deepEqual(pythonZipView(saved).map(([name, size, method, sha]) => [name, size, method, sha]),
    expected.map((e) => [path.basename(e.file), fs.statSync(e.file).size, 0, e.digest]));
  assert.match(await page.textContent('#summary'), /^\d+ patched, \d+ refused$/);
  assert.deepEqual(problems, []);
  await context.close();
  fs.rmSync(saved);
});

test('a sparse 2 GiB file through the file chooser, and its zip', async (t) => {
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
  await waitForResults(page, 1);
  t.diagnostic(`2 GiB file patched in ${Date.now() - started} ms; renderer peak ${rendererPeakKiB()} KiB`);
  assert.ok(rendererPeakKiB() < 512 * 1024, 'the tab stays far below the file\'s size');
  await expectLikeCommandLine(page, [big]);
  const { saved, expected, ms } = await downloadAll(page, [big]);
  t.diagnostic(`its zip ready to save in ${ms} ms; renderer peak ${rendererPeakKiB()} KiB`);
  assert.ok(rendererPeakKiB() < 512 * 1024, 'the zip is not held in memory');
  assert.deepEqual(pythonZipView(saved), [[path.basename(big), size, 0, expected[0].digest]]);
  assert.deepEqual(problems, []);
  await context.close();
  fs.rmSync(saved);
  fs.rmSync(big);
});

// Chooses a mode in the page's radio group.
async function chooseMode(page, mode) {
  await page.check(`input[name="mode"][value="${mode}"]`);
}

const patchedSample = path.join(cli, 'patched', 'ffmpeg-vorbis-theora-3s.ogg');
const sample = path.join(data, 'oggenc-44100-stereo-3s.ogg');
const refused = path.join(cli, 'riff.ogg');

test('check and restore give the command line\'s lines, statuses and bytes, as copies', async () => {
  const { context, page, problems } = await openPage();
  const files = [patchedSample, sample, refused];
  await chooseMode(page, 'check');
  await give(page, files, 'chooser');
  await expectLikeCommandLine(page, files, 'check');
  assert.equal(await page.textContent('#summary'), '1 agree, 1 differ, 1 refused');
  const differs = page.locator(`[data-file="${path.basename(patchedSample)}"]`);
  assert.match(await differs.getAttribute('class'), /\bdiffers\b/, 'the file that differs is marked');
  assert.equal(await differs.locator('.lengths').textContent(), 'stored 1:45, audio 0:03');
  assert.equal(await page.isHidden('#download-all'), true, 'a check has nothing to download');
  assert.equal(await page.locator('[data-action="restore"]').count(), 1, 'only the file that differs offers Restore');
  assert.equal(await page.textContent(`[data-file="riff.ogg"] .reason`), 'Why: This is no Ogg audio file.');
  assert.equal(await page.locator('[data-file="riff.ogg"] .again').count(), 0, 'another run can\'t help it');

  // The file that differs is restored from its own row, as a copy like the command line's.
  await differs.locator('[data-action="restore"]').click();
  await page.waitForSelector(`[data-file="${path.basename(patchedSample)}"][data-state="restored"]`);
  assert.equal(await differs.getAttribute('data-status'), '0');
  const link = differs.locator('a[download]');
  const { saved } = await saveDownload(page, () => link.click(), 'restored-one.ogg');
  assert.equal(digest(saved), native(patchedSample, 'restore').digest);
  fs.rmSync(saved);
  assert.equal(await page.isHidden('#download-all'), false);
  const zip = await downloadAll(page, [], 'kestrune-restored.zip');
  fs.rmSync(zip.saved);

  await page.click('#clear');
  await chooseMode(page, 'restore');
  await give(page, files, 'chooser');
  await expectLikeCommandLine(page, files, 'restore');
  assert.equal(await page.textContent('#summary'), '1 restored, 1 unchanged, 1 refused');
  assert.equal(await differs.locator('.lengths').textContent(), '1:45 → 0:03');
  const zip2 = await downloadAll(page, [], 'kestrune-restored.zip');
  fs.rmSync(zip2.saved);
  assert.deepEqual(problems, []);
  await context.close();
});

// Files in the origin's private file system stand in for the user's: the pickers on `window`
// are replaced by ones that give their handles, as the page calls them when clicked.
async function stubPickers(page, files, folder = null) {
  const payload = files.map((file) => ({ name: file.name, bytes: [...fs.readFileSync(file.path)] }));
  await page.evaluate(async ({ payload, folder }) => {
    const root = await navigator.storage.getDirectory();
    const handles = [];
    for (const { name, bytes } of payload) {
      let dir = root;
      const parts = name.split('/');
      for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
      const handle = await dir.getFileHandle(parts.at(-1), { create: true });
      const writable = await handle.createWritable();
      await writable.write(new Uint8Array(bytes));
      await writable.close();
      handles.push(handle);
    }
    window.showOpenFilePicker = async () => handles;
    window.showDirectoryPicker = async () => root.getDirectoryHandle(folder);
  }, { payload, folder });
}

// The bytes of a file in the origin's private file system, by its path there.
async function privateFile(page, name) {
  const bytes = await page.evaluate(async (name) => {
    let dir = await navigator.storage.getDirectory();
    const parts = name.split('/');
    for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part);
    const file = await (await dir.getFileHandle(parts.at(-1))).getFile();
    return [...new Uint8Array(await file.arrayBuffer())];
  }, name);
  return createHash('sha256').update(Buffer.from(bytes)).digest('hex');
}

test('in place, the files themselves become the command line\'s, in all three modes', async () => {
  for (const mode of ['patch', 'check', 'restore']) {
    const { context, page, problems } = await openPage();
    const files = [{ name: 'a.ogg', path: sample }, { name: 'b.ogg', path: patchedSample }, { name: 'c.ogg', path: refused }];
    await stubPickers(page, files);
    await chooseMode(page, mode);
    await page.click('#choose-in-place');
    await waitForResults(page, files.length);
    for (const file of files) {
      const expected = native(file.path, mode);
      const item = page.locator(`[data-file="${file.name}"]`);
      assert.equal(await item.locator('pre').textContent(), expected.lines, `${mode} ${file.name}`);
      assert.equal(Number(await item.getAttribute('data-status')), expected.status, `${mode} ${file.name}`);
      assert.equal(await privateFile(page, file.name), expected.digest, `${mode}: ${file.name} is the command line's`);
      assert.equal(await item.locator('a[download]').count(), 0, 'nothing to download in place');
    }
    assert.equal(await page.isHidden('#download-all'), true);
    if (mode === 'patch') {
      // A file patched already holds the bytes to write: it is left untouched, and says so.
      const said = (name) => page.locator(`[data-file="${name}"] .verdict`).textContent();
      assert.match(await said('a.ogg'), /The file itself was changed\./);
      assert.doesNotMatch(await said('b.ogg'), /The file itself was changed\./);
    }
    if (mode === 'check') {
      // The file that differs is restored from its row, in place.
      await page.click('[data-file="b.ogg"] [data-action="restore"]');
      await page.waitForSelector('[data-file="b.ogg"][data-state="restored"]');
      assert.equal(await page.getAttribute('[data-file="b.ogg"]', 'data-status'), '0');
      assert.equal(await privateFile(page, 'b.ogg'), native(patchedSample, 'restore').digest);
    }
    assert.deepEqual(problems, []);
    await context.close();
  }
});

// One choice, in place or copies, holds whichever way the files come: the buttons, a click on the
// drop zone, or a drop.
test('the choice of in place or copies holds for every way of giving files', async () => {
  const { context, page, problems } = await openPage();
  const files = [{ name: 'a.ogg', path: sample }];
  const expected = native(sample, 'patch');
  const original = createHash('sha256').update(fs.readFileSync(sample)).digest('hex');
  // In place, as the page starts: a click on the zone opens the picker that changes the file.
  await stubPickers(page, files);
  assert.equal(await page.isChecked('input[name="where"][value="in-place"]'), true);
  await page.click('#drop-zone .zone-help');
  await waitForResults(page, 1);
  assert.equal(await privateFile(page, 'a.ogg'), expected.digest, 'the zone changed the file itself');
  assert.equal(await page.locator('[data-file="a.ogg"] a[download]').count(), 0);
  await page.click('#clear');
  // Copies: the button that picks files gives a copy to download, and the file stays as it was.
  await stubPickers(page, files);
  await page.check('input[name="where"][value="copies"]');
  assert.equal(await page.isVisible('#copies-note'), true);
  await page.click('#choose-in-place');
  await waitForResults(page, 1);
  assert.equal(await privateFile(page, 'a.ogg'), original, 'the file chosen for a copy is unchanged');
  assert.equal(await page.locator('[data-file="a.ogg"] a[download]').count(), 1, 'a copy to download');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a folder in place is walked like the command line\'s -r', async () => {
  const { context, page, problems } = await openPage();
  await stubPickers(page, [
    { name: 'music/b.ogg', path: patchedSample }, { name: 'music/a/Song.OGA', path: patchedSample },
    { name: 'music/notes.txt', path: refused }, { name: 'music/c.ogg', path: sample },
  ], 'music');
  await chooseMode(page, 'restore');
  await page.click('#choose-folder');
  await waitForResults(page, 3);
  const names = await page.$$eval('[data-file]', (items) => items.map((item) => item.dataset.file));
  assert.deepEqual(names, ['music/a/Song.OGA', 'music/b.ogg', 'music/c.ogg']);
  assert.equal(await privateFile(page, 'music/b.ogg'), native(patchedSample, 'restore').digest);
  assert.equal(await privateFile(page, 'music/c.ogg'), digest(sample), 'a file that agrees is left as it was');
  assert.equal(await page.textContent('#summary'), '2 restored, 1 unchanged, 0 refused');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a file that changed between reading and writing is left alone', async () => {
  const { context, page, problems } = await openPage();
  await stubPickers(page, [{ name: 'a.ogg', path: sample }]);
  // The second look at the file, just before the write, finds it changed.
  await page.evaluate(async () => {
    const [real] = await window.showOpenFilePicker();
    let looks = 0;
    const changing = {
      kind: 'file', name: real.name,
      queryPermission: async () => 'granted', requestPermission: async () => 'granted',
      getFile: async () => {
        const file = await real.getFile();
        return ++looks === 1 ? file : new File([file], file.name, { lastModified: file.lastModified + 2000 });
      },
      createWritable: (options) => real.createWritable(options),
    };
    window.showOpenFilePicker = async () => [changing];
  });
  await page.click('#choose-in-place');
  await waitForResults(page, 1);
  const item = page.locator('[data-file="a.ogg"]');
  assert.equal(await item.locator('.verdict').textContent(), 'Not written: the file changed since it was read.');
  assert.equal(await item.locator('.again').count(), 1, 'a file that changed can run again');
  assert.equal(await item.getAttribute('data-status'), '1');
  assert.equal(await privateFile(page, 'a.ogg'), digest(sample));
  assert.deepEqual(problems, []);
  await context.close();
});

const speex = path.join(cli, 'speex.ogg');

test('a row can be removed, a refused file says why, and one copy is the thing to download', async () => {
  const { context, page, problems } = await openPage();
  await give(page, [refused, sample, speex], 'chooser');
  await waitForResults(page, 3);
  assert.match(await page.getAttribute(`[data-file="${path.basename(sample)}"] a[download]`, 'class'), /\bprimary\b/);
  assert.doesNotMatch(await page.getAttribute('#download-all', 'class') ?? '', /\bprimary\b/);
  // The command line's standard-error reason, in words; no Run again, which can't help.
  assert.equal(await page.textContent('[data-file="speex.ogg"] .reason'), 'Why: an Ogg Speex file, not Vorbis');
  assert.equal(await page.textContent('[data-file="riff.ogg"] .reason'), 'Why: This is no Ogg audio file.');
  assert.equal(await page.locator('.again').count(), 0);
  await page.click('[data-file="speex.ogg"] .remove');
  await page.click('[data-file="riff.ogg"] .remove');
  assert.equal(await page.locator('[data-file="riff.ogg"]').count(), 0);
  assert.equal(await page.textContent('#summary'), '1 patched, 0 refused');
  assert.deepEqual(problems, []);
  await context.close();
});

// After the first visit the service worker holds the whole site: with no network the page
// reloads and patches a file.
test('offline after the first visit, the page loads and patches a file', async () => {
  const { context, page, problems } = await openPage();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await context.setOffline(true);
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await give(page, [sample], 'chooser');
  await expectLikeCommandLine(page, [sample]);
  await context.setOffline(false);
  assert.deepEqual(problems.filter((problem) => !/ERR_INTERNET_DISCONNECTED/.test(problem)), []);
  await context.close();
});

// A new version of the site is announced, and takes over only when the user asks: a copy of the
// site is served, its service worker changed under the open page.
test('a new version is announced, and taken only when the user reloads', async () => {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-site-'));
  fs.cpSync(site, copy, { recursive: true });
  const local = await serve(copy);
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(local.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  assert.equal(await page.isHidden('#update'), true, 'nothing to announce on the first visit');

  fs.appendFileSync(path.join(copy, 'sw.js'), '\n// the next version\n');
  await page.evaluate(async () => {
    window.sameDocument = true;
    await (await navigator.serviceWorker.getRegistration()).update();
  });
  await page.waitForSelector('#update:not([hidden])', { timeout: 30000 });
  assert.equal(await page.textContent('#update p'), 'A new version of kestrune is ready.');
  assert.equal(await page.evaluate(() => window.sameDocument), true, 'the page was not swapped under the user');
  await Promise.all([page.waitForEvent('load', { timeout: 30000 }), page.click('#reload')]);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  assert.equal(await page.isHidden('#update'), true, 'the new version runs the page');
  await context.close();
  await local.close();
  fs.rmSync(copy, { recursive: true, force: true });
});

// Chromium's own verdict on installing the page, in a profile of its own, as installation needs.
test('the page is installable, and opens .ogg, .oga and .opus files', async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions'],
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  await page.evaluate(() => navigator.serviceWorker.ready);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const { errors } = await cdp.send('Page.getAppManifest');
  assert.deepEqual(errors, []);
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
  assert.deepEqual(manifest.file_handlers[0].accept, { 'audio/ogg': ['.ogg', '.oga', '.opus'] });
  assert.ok(manifest.icons.some((icon) => icon.purpose === 'maskable'));
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
});

// The page after three files, at desktop and phone widths, light and dark. KESTRUNE_SCREENSHOT=1
// also copies them into doc/.
test('screenshots at desktop and phone widths, light and dark', async () => {
  for (const [width, height, device] of [[900, 800, 'desktop'], [390, 844, 'phone']]) {
    for (const colorScheme of ['light', 'dark']) {
      const { context, page, problems } = await openPage({ width, height, colorScheme });
      await give(page, several, 'chooser');
      await waitForResults(page, several.length);
      for (const control of await page.locator('button:visible, a:visible, summary:visible, #drop-zone, #modes label, #where label:visible').all()) {
        assert.ok((await control.boundingBox()).height >= 44, 'every control and link is at least 44 px high');
      }
      if (device === 'phone') {
        // Once the run starts, its results are in view, not below the chooser.
        const top = await page.$eval('[data-file]', (row) => row.getBoundingClientRect().top);
        assert.ok(top >= 0 && top < height, `the first result is at ${top} px`);
        await page.evaluate(() => window.scrollTo(0, 0));
      }
      const name = `web-${device}-${colorScheme}.png`;
      const shot = path.join(path.dirname(site), name);
      await page.screenshot({ path: shot, fullPage: true });
      if (process.env.KESTRUNE_SCREENSHOT) fs.copyFileSync(shot, path.join(project, 'doc', name));
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});
