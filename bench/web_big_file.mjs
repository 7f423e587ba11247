// Times the web page on a large file in Debian's chromium: a real 30 s file followed by zeros up
// to the size given, as a preallocated or interrupted download leaves it, so the whole tail must
// be read. For each block size it copies the built site, sets the page's block size, and reports
// the time from choosing the file to its result, and the peak memory of chromium's renderer
// processes (page and worker). Then it times the command line on the same file.
//   node bench/web_big_file.mjs <build-web/site> <build/kestrune> [size in MiB, 1024] [block MiB,...]
// Needs web/node_modules (cd web && npm ci). The site of an older build can be given as well;
// its block size is then left as it is.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../web/package.json'));
const { chromium } = require('playwright-core');
const { serve } = await import(path.join(here, '../web/test/serve.mjs'));
const { rendererPeakKiB } = await import(path.join(here, '../web/test/renderer_memory.mjs'));

const [siteArg, toolArg, sizeArg = '1024', blocksArg = '1,4,16,32,64'] = process.argv.slice(2);
if (!siteArg || !toolArg) {
  console.error('usage: node bench/web_big_file.mjs <site> <kestrune> [size MiB] [block MiB,...]');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-bench-'));
const file = path.join(work, 'padded.ogg');
fs.copyFileSync(path.join(here, '../tests/data/oggenc-8000-mono-30s.ogg'), file);
execFileSync('truncate', ['-s', `${sizeArg}M`, file]);

async function timeSite(site, label, runs = 3) {
  const server = await serve(path.resolve(site));
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'] });
  const times = []; runs = Number(process.env.RUNS ?? runs);
  let peak = 0;
  for (let run = 0; run < runs; run++) {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForSelector('body[data-ready="true"]');
    const started = Date.now();
    await page.setInputFiles('input[type=file]', [file]);
    await page.waitForSelector('[data-file][data-status]', { timeout: 900000, polling: 20 });
    times.push(Date.now() - started);
    peak = Math.max(peak, rendererPeakKiB());
    await page.close();
  }
  await browser.close();
  await server.close();
  times.sort((a, b) => a - b);
  console.log(`${label}: median ${(times[Math.floor(runs / 2)] / 1000).toFixed(2)} s ` +
    `(${times.map((t) => (t / 1000).toFixed(2)).join(', ')}), renderer peak ${Math.round(peak / 1024)} MiB`);
}

const appJs = fs.readFileSync(path.join(siteArg, 'app.js'), 'utf8');
if (/const BLOCK_SIZE = /.test(appJs)) {
  for (const block of blocksArg.split(',').map(Number)) {
    const site = path.join(work, `site-${block}`);
    fs.cpSync(siteArg, site, { recursive: true });
    fs.writeFileSync(path.join(site, 'app.js'), appJs.replace(/const BLOCK_SIZE = [^;]*;/, `const BLOCK_SIZE = ${block} << 20;`));
    await timeSite(site, `${sizeArg} MiB, blocks of ${block} MiB`);
  }
} else {
  await timeSite(siteArg, `${sizeArg} MiB, the site as built`, 1);
}

const copy = path.join(work, 'copy.ogg');
execFileSync('cp', ['--sparse=always', file, copy]);
const started = process.hrtime.bigint();
spawnSync(path.resolve(toolArg), [copy]);
console.log(`command line: ${(Number(process.hrtime.bigint() - started) / 1e9).toFixed(2)} s`);
fs.rmSync(work, { recursive: true, force: true });
