// The module's streams in Node.js: a BENCH_STREAM_MIB MiB (default 256)
// random file piped from disk through encodeStream and on through
// decodeStream, and each alone, with the peak resident memory of the whole
// process (its own VmHWM, so each run is a process of its own) and the
// output's SHA-256 against the native programs'.
//
//   node bench/web_streams.mjs BUILD_DIR    (default build/release)
//
// BUILD_DIR holds zefpack and zefunpack; the module is BUILD_DIR/web or
// ZEF_WEB_DIR.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createReadStream, mkdtempSync, openSync, readFileSync, rmSync, writeSync, closeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { Readable } from 'node:stream';
import { pathToFileURL } from 'node:url';

const [, script, buildArg, job, ...rest] = process.argv;

// One measured run in a process of its own: prints { ms, peak, sha } as JSON.
async function measure(what, input) {
  const zef = await import(pathToFileURL(join(process.env.ZEF_WEB_DIR, 'zef.mjs')));
  const hash = createHash('sha256');
  const source = Readable.toWeb(createReadStream(input, { highWaterMark: 1 << 16 }));
  const stages = {
    encode: () => [zef.encodeStream('out.bin')],
    decode: () => [zef.decodeStream()],
    both: () => [zef.encodeStream('out.bin'), zef.decodeStream()],
  }[what]();
  const t0 = performance.now();
  let stream = source;
  for (const stage of stages) stream = stream.pipeThrough(stage);
  await stream.pipeTo(new WritableStream({ write: (piece) => hash.update(piece) }));
  const ms = performance.now() - t0;
  const peak = Number(/VmHWM:\s*(\d+)/.exec(readFileSync('/proc/self/status', 'utf8'))[1]) * 1024;
  const last = stages.at(-1);
  const status = last.result ? (await last.result).status : 0;
  console.log(JSON.stringify({ ms, peak, sha: hash.digest('hex'), status }));
}

if (job) {
  await measure(job, rest[0]);
} else {
  const build = resolve(buildArg ?? 'build/release');
  process.env.ZEF_WEB_DIR ??= join(build, 'web');
  const mib = Number(process.env.BENCH_STREAM_MIB ?? 256);
  const bytes = mib * 1048576;
  const work = mkdtempSync(join(process.env.BENCH_TMP ?? tmpdir(), 'zefstreams-'));
  try {
    // The input, written a piece at a time: the benchmark holds none of it.
    const input = join(work, 'in.bin');
    const fd = openSync(input, 'w');
    const piece = new Uint8Array(1 << 20);
    for (let at = 0; at < bytes; at += piece.length) {
      for (let k = 0; k < piece.length; k += 65536) crypto.getRandomValues(piece.subarray(k, k + 65536));
      writeSync(fd, piece);
    }
    closeSync(fd);
    const section = join(work, 'in.zef');
    const sha = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');
    const packed = spawnSync('sh', ['-c', `'${join(build, 'zefpack')}' in.bin out.bin in.zef`], { cwd: work });
    if (packed.status !== 0) throw new Error(`zefpack failed: ${packed.stderr}`);
    const want = { encode: sha(section), decode: sha(input), both: sha(input) };
    const rows = [];
    for (const what of ['encode', 'decode', 'both']) {
      const r = spawnSync(process.execPath, [script, buildArg ?? 'build/release', what, what === 'decode' ? section : input], {
        encoding: 'utf8',
        env: process.env,
      });
      if (r.status !== 0) throw new Error(`${what}: ${r.stderr}`);
      const got = JSON.parse(r.stdout);
      rows.push(
        `| ${what} | ${(bytes / (got.ms / 1000) / 1e6).toFixed(0)} MB/s | ${(got.peak / 1048576).toFixed(0)} MiB | ${
          got.sha === want[what] ? 'same' : 'DIFFERENT'
        } |`,
      );
    }
    console.log(`\nThe module's streams in Node.js ${process.version}, ${mib} MiB of random bytes from disk:\n`);
    console.log('| through | speed (file data) | peak resident memory of the process | output beside the native programs |');
    console.log('|---|---|---|---|');
    for (const row of rows) console.log(row);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
