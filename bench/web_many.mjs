// The page on many tiny sections in headless Chromium: BENCH_MANY_SECTIONS
// (default 20,000) sections of a few bytes each, pasted and as a chosen
// file, decoded through the page's worker. Reports the time from Decode to
// the run's summary, the page's longest event-loop delay meanwhile (a
// chain of zero-delay timers on the page's thread: the longest gap between
// two of them), and how long the page takes to answer a Cancel given
// midway through the file (from the click to its progress bar gone).
//
//   node bench/web_many.mjs BUILD_DIR    (default build/release)
//
// BUILD_DIR holds zefpack; the page is BUILD_DIR/web or ZEF_WEB_DIR.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const build = resolve(process.argv[2] ?? 'build/release');
process.env.ZEF_NODE_MODULES ??= join(build, 'web-test/node_modules');
const { openBrowser, serve } = await import('../tests/web/browser.mjs');

const count = Number(process.env.BENCH_MANY_SECTIONS ?? 20000);
const work = mkdtempSync(join(tmpdir(), 'zefmany-'));

// In the page: the longest gap between zero-delay timers since reset.
function watchEventLoop() {
  let last = performance.now();
  window.loopDelay = 0;
  const tick = () => {
    const now = performance.now();
    window.loopDelay = Math.max(window.loopDelay, now - last);
    last = now;
    setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
}

try {
  const one = execFileSync(join(build, 'zefpack'), ['-', 's0.txt', '-'], { input: 'tiny\n' }).toString('latin1');
  const text = Array.from({ length: count }, (_, i) => one.replace('s0.txt', `s${i}.txt`)).join('');
  const file = join(work, 'many.txt');
  writeFileSync(file, text, 'latin1');

  const server = await serve(process.env.ZEF_WEB_DIR ?? join(build, 'web'));
  const browser = await openBrowser();
  const rows = [];
  try {
    const page = await browser.context.newPage();
    await page.addInitScript(watchEventLoop);
    await page.goto(`${server.origin}/`);
    const decode = page.getByRole('button', { name: 'Decode', exact: true });
    const done = page.locator('#decode-downloads[aria-busy="false"]');
    for (const what of ['pasted', 'chosen file']) {
      if (what === 'pasted') {
        await page.getByLabel('Text to decode').evaluate((box, t) => (box.value = t), text);
        await page.getByLabel('Files to decode').setInputFiles([]);
      } else {
        await page.getByLabel('Text to decode').evaluate((box) => (box.value = ''));
        await page.getByLabel('Files to decode').setInputFiles(file);
      }
      // The text box laid out with the text first (a paste's own cost), then
      // from the click to the summary, on the page's clock.
      await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => setTimeout(drawn, 0))));
      await page.evaluate(() => {
        window.loopDelay = 0;
        window.started = performance.now();
        document.getElementById('decode').click();
      });
      await done.waitFor();
      const [ms, delay, summary] = await page.evaluate(() => [
        performance.now() - window.started,
        window.loopDelay,
        document.getElementById('decode-summary').textContent,
      ]);
      rows.push(`| ${what} | ${(ms / 1000).toFixed(2)} s | ${delay.toFixed(0)} ms | ${summary} |`);
    }

    // Cancel once the file's run has moved: the page's answer.
    await decode.click();
    await page.locator('[role=progressbar]:not([aria-valuenow="0"])').waitFor();
    const answer = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const bar = document.querySelector('[role=progressbar]');
          const cancel = document.querySelector(`[aria-describedby="${bar.id}"]`);
          const t0 = performance.now();
          new MutationObserver(() => !bar.isConnected && resolve(performance.now() - t0)).observe(document.body, {
            childList: true,
            subtree: true,
          });
          cancel.click();
        }),
    );
    console.log(`\nThe page in headless Chromium on ${count.toLocaleString('en')} sections of 5 bytes (${(text.length / 1e3).toFixed(0)} kB):\n`);
    console.log("| input | Decode to summary | longest event-loop delay | the page's summary |");
    console.log('|---|---|---|---|');
    for (const row of rows) console.log(row);
    console.log(`\nCancel midway through the file: answered in ${answer.toFixed(0)} ms.`);
  } finally {
    await browser.close();
    server.close();
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
