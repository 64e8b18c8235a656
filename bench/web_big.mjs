// The page on a large file in headless Chromium: a BENCH_BIG_MIB MiB
// (default 256) random file encoded, and its section decoded, through the
// page's worker. Reports the longest task on the page's thread (the
// browser's long-task entries), the peak resident memory of the page's
// renderer process (sampled every 50 ms), the time from the choice to the download
// link, and whether each download equals the native programs' output.
//
//   node bench/web_big.mjs BUILD_DIR    (default build/release)
//
// BUILD_DIR holds zefpack; the page is BUILD_DIR/web or ZEF_WEB_DIR.
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, createReadStream, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] ?? 'build/release');
process.env.ZEF_NODE_MODULES ??= join(build, 'web-test/node_modules');
const { openBrowser, serve } = await import('../tests/web/browser.mjs');

const mib = Number(process.env.BENCH_BIG_MIB ?? 256);
const work = mkdtempSync(join(process.env.BENCH_TMP ?? '/dev/shm', 'zefbig-'));

async function sha(path) {
  const hash = createHash('sha256');
  for await (const piece of createReadStream(path)) hash.update(piece);
  return hash.digest('hex');
}

// Resident memory of the largest renderer process of the browser that uses
// the profile, in bytes: the page's (its worker runs in it). The renderers
// are the processes below the one started with that profile.
function rendererMemory(profile) {
  const parent = new Map();
  const cmdline = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      parent.set(pid, readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      cmdline.set(pid, readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    } catch {
      // the process ended meanwhile
    }
  }
  const root = [...cmdline].find(([, cmd]) => cmd.includes(profile) && !cmd.includes('--type='))?.[0];
  const below = (pid) => pid !== undefined && pid !== '0' && (pid === root || below(parent.get(pid)));
  let largest = 0;
  for (const [pid, cmd] of cmdline) {
    if (!cmd.includes('--type=renderer') || !below(pid)) continue;
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      largest = Math.max(largest, Number(/VmRSS:\s*(\d+)/.exec(status)[1]) * 1024);
    } catch {
      // the process ended meanwhile
    }
  }
  return largest;
}

// Runs work() while sampling the renderers' memory; returns its peak.
async function sampled(profile, work) {
  let peak = 0;
  const timer = setInterval(() => (peak = Math.max(peak, rendererMemory(profile))), 50);
  try {
    await work();
  } finally {
    clearInterval(timer);
  }
  return Math.max(peak, rendererMemory(profile));
}

try {
  const input = join(work, 'in.bin');
  const fd = openSync(input, 'w');
  const piece = new Uint8Array(1 << 20);
  for (let i = 0; i < mib; i++) {
    for (let k = 0; k < piece.length; k += 65536) crypto.getRandomValues(piece.subarray(k, k + 65536));
    writeSync(fd, piece);
  }
  closeSync(fd);
  const section = join(work, 'in.zef');
  execFileSync(join(build, 'zefpack'), [input, 'in.bin', section]);
  const want = { encode: await sha(section), decode: await sha(input) };

  const server = await serve(process.env.ZEF_WEB_DIR ?? join(build, 'web'));
  const browser = await openBrowser();
  const rows = [];
  try {
    const page = await browser.context.newPage();
    // Every task longer than 50 ms on the page's thread, from the start.
    await page.addInitScript(() => {
      window.longest = 0;
      window.tasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) {
          window.longest = Math.max(window.longest, e.duration);
          window.tasks.push([Math.round(e.startTime), Math.round(e.duration)]);
        }
      }).observe({ type: 'longtask', buffered: true });
    });
    await page.goto(`${server.origin}/`);
    const idle = rendererMemory(browser.profile);
    for (const [what, chooser, path, link] of [
      ['encode', 'Files to encode', input, '#encode-downloads a'],
      ['decode', 'Files to decode', section, '#decode-downloads a'],
    ]) {
      await page.evaluate(() => (window.longest = 0));
      let ms = 0;
      const peak = await sampled(browser.profile, async () => {
        const t0 = performance.now();
        await page.getByLabel(chooser).setInputFiles(path);
        if (what === 'decode') await page.getByRole('button', { name: 'Decode', exact: true }).click();
        await page.locator(link).last().waitFor({ timeout: 600000 });
        ms = performance.now() - t0;
      });
      const longest = await page.evaluate(() => window.longest);
      const marks = [await page.evaluate(() => performance.now())];
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator(link).last().click()]);
      const same = (await sha(await download.path())) === want[what];
      marks.push(await page.evaluate(() => performance.now()));
      if (process.env.BENCH_TASKS) console.log(what, marks, JSON.stringify(await page.evaluate(() => window.tasks)));
      rows.push(
        `| ${what} | ${(ms / 1000).toFixed(1)} s | ${longest.toFixed(0)} ms | ${(peak / 1048576).toFixed(0)} MiB | ${
          same ? 'same' : 'DIFFERENT'
        } |`,
      );
    }
    console.log(`\nThe page in headless Chromium on ${mib} MiB of random bytes and its section (the page's renderer idle: ${(
      idle / 1048576
    ).toFixed(0)} MiB):\n`);
    console.log("| run | choice to link | longest task on the page | peak of the page's renderer | download beside native |");
    console.log('|---|---|---|---|---|');
    for (const row of rows) console.log(row);
  } finally {
    await browser.close();
    server.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
