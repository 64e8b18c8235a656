// The web page's speed in headless Chromium beside the native programs:
// a BENCH_WEB_MIB MiB (default 64) random file encoded and its section
// decoded, each BENCH_RUNS times (default 5), medians in MB/s of file data.
//
//   node bench/web.mjs BUILD_DIR    (bench/run calls it with build/release)
//
// The page's time runs from the choice of the file (or the click on Decode)
// to the download link being ready, as the page measures it; the driver's
// time adds what Playwright takes to hand the file over and see the link.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const build = resolve(process.argv[2] ?? 'build/release');
process.env.ZEF_NODE_MODULES ??= join(build, 'web-test/node_modules');
const { openBrowser, serve } = await import('../tests/web/browser.mjs');

const mib = Number(process.env.BENCH_WEB_MIB ?? 64);
const runs = Number(process.env.BENCH_RUNS ?? 5);
const bytes = mib * 1048576;
const work = mkdtempSync(join(process.env.BENCH_TMP ?? '/dev/shm', 'zefweb-'));
const median = (xs) => xs.sort((a, b) => a - b)[(xs.length - 1) >> 1];
const mbs = (ms) => (bytes / (ms / 1000) / 1e6).toFixed(0);

// A native command line, run by the shell in the work directory.
function native(command) {
  const times = [];
  for (let i = 0; i <= runs; i++) {
    const t0 = process.hrtime.bigint();
    const r = spawnSync('sh', ['-c', command], { cwd: work });
    if (r.status !== 0) throw new Error(`${command} failed: ${r.stderr}`);
    if (i > 0) times.push(Number(process.hrtime.bigint() - t0) / 1e6); // the first warms up
  }
  return median(times);
}

try {
  const data = new Uint8Array(bytes);
  for (let at = 0; at < bytes; at += 65536) crypto.getRandomValues(data.subarray(at, at + 65536));
  const input = join(work, 'in.bin');
  writeFileSync(input, data);
  const section = spawnSync(join(build, 'zefpack'), ['out.bin'], { input: data, maxBuffer: 1 << 30 }).stdout;
  const zef = join(work, 'in.zef');
  writeFileSync(zef, section);

  // The module alone in Node.js, its data output passed on and dropped:
  // the codec's own speed, without the browser's file and download handling
  // and without filling fresh memory with the output.
  const codec = await import(pathToFileURL(join(build, 'web/zef.mjs')));
  const dropped = { onData() {} };
  const moduleTimes = { encode: [], decode: [] };
  for (let i = 0; i <= runs; i++) {
    let t0 = performance.now();
    await codec.encode(data, 'out.bin', dropped);
    const e = performance.now() - t0;
    t0 = performance.now();
    await codec.decode(section, dropped);
    const d = performance.now() - t0;
    if (i === 0) continue;
    moduleTimes.encode.push(e);
    moduleTimes.decode.push(d);
  }

  const nativePack = native(`'${join(build, 'zefpack')}' out.bin < in.bin > /dev/null`);
  const nativeUnpack = native(`'${join(build, 'zefunpack')}' in.zef > /dev/null`);

  const server = await serve(join(build, 'web'));
  const browser = await openBrowser();
  const page = await browser.context.newPage();
  const measure = (name) =>
    page.evaluate((n) => performance.getEntriesByName(n).at(-1).duration, name);
  // What the browser takes to read the chosen file and offer its bytes as
  // a download, the floor under both page times.
  const copy = () =>
    page.evaluate(async () => {
      const start = performance.now();
      const file = document.getElementById('encode-files').files[0];
      const url = URL.createObjectURL(new Blob([new Uint8Array(await file.arrayBuffer())]));
      const ms = performance.now() - start;
      URL.revokeObjectURL(url);
      return ms;
    });
  const result = { encode: [], encodeWall: [], decode: [], decodeWall: [], copy: [] };
  try {
    for (let i = 0; i <= runs; i++) {
      await page.goto(`${server.origin}/`);
      await page.waitForSelector('body[data-ready]');
      let t0 = performance.now();
      await page.getByLabel('Files to encode').setInputFiles(input);
      await page.locator('#encode-downloads a').waitFor();
      const encodeWall = performance.now() - t0;
      const encodePage = await measure('zef-encode');
      const copyMs = await copy();

      await page.getByLabel('Files to decode').setInputFiles(zef);
      t0 = performance.now();
      await page.getByRole('button', { name: 'Decode', exact: true }).click();
      await page.locator('#decode-downloads a').waitFor();
      const decodeWall = performance.now() - t0;
      const decodePage = await measure('zef-decode');
      if (i === 0) continue; // warm-up
      result.encode.push(encodePage);
      result.encodeWall.push(encodeWall);
      result.decode.push(decodePage);
      result.decodeWall.push(decodeWall);
      result.copy.push(copyMs);
    }
  } finally {
    await browser.close();
    server.close();
  }

  const row = (what, ms, wall, nativeMs, target) =>
    `| ${what} | ${ms.toFixed(0)} ms | ${mbs(ms)} | ${wall ? `${wall.toFixed(0)} ms` : ''} | ${
      nativeMs ? mbs(nativeMs) : ''
    } | ${target ? (mbs(ms) >= 500 ? 'met' : 'NOT met') : ''} |`;
  console.log(`\nThe page in headless Chromium, ${mib} MiB of random bytes, median of ${runs} runs:\n`);
  console.log('| in the page | page time | MB/s | through the driver | native MB/s | target >= 500 MB/s |');
  console.log('|---|---:|---:|---:|---:|---|');
  const m = (k) => median(result[k]);
  console.log(row('encode (file chosen to download ready)', m('encode'), m('encodeWall'), nativePack, true));
  console.log(row('decode (Decode clicked to download ready)', m('decode'), m('decodeWall'), nativeUnpack, true));
  console.log(row('copy: read the file, offer it as a download', m('copy')));
  console.log(row('module in Node.js: encode, output dropped', median(moduleTimes.encode), 0, nativePack, true));
  console.log(row('module in Node.js: decode, output dropped', median(moduleTimes.decode), 0, nativeUnpack, true));
} finally {
  rmSync(work, { recursive: true, force: true });
}
