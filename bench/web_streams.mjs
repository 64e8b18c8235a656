// The module's streams in Node.js: a BENCH_STREAM_MIB MiB (default 256)
// random file piped with fs streams (stream.pipeline from
// fs.createReadStream to fs.createWriteStream) through encodeStream, through
// decodeStream, and through both, each run in a process of its own; the
// peak resident memory of that process (VmHWM) and the output's SHA-256
// against the native programs'. Files are read in pieces of 1 MiB and of
// Node.js's default 64 KiB. Then 20,000 encode() calls of 1,000 bytes made
// at once, and the WebAssembly instances they ran on.
//
//   node bench/web_streams.mjs BUILD_DIR    (default build/release)
//
// BUILD_DIR holds zefpack and zefunpack; the module is BUILD_DIR/web or
// ZEF_WEB_DIR. The files go to BENCH_TMP (default the system's temporary
// directory; a memory file system such as /dev/shm keeps the disk's speed
// out of the figures).
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, createReadStream, createWriteStream, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pipeline } from 'node:stream/promises';
import { pathToFileURL } from 'node:url';

const [, script, buildArg, job, ...rest] = process.argv;
const zefModule = () => import(pathToFileURL(join(process.env.ZEF_WEB_DIR, 'zef.mjs')));
const peakMemory = () => Number(/VmHWM:\s*(\d+)/.exec(readFileSync('/proc/self/status', 'utf8'))[1]) * 1024;

// One measured run in a process of its own: prints { ms, peak, status }.
async function measure(what, input, output, piece) {
  const zef = await zefModule();
  const stages = {
    encode: () => [zef.encodeStream('out.bin')],
    decode: () => [zef.decodeStream()],
    both: () => [zef.encodeStream('out.bin'), zef.decodeStream()],
  }[what]();
  const t0 = performance.now();
  await pipeline(
    createReadStream(input, { highWaterMark: Number(piece) }),
    ...stages,
    createWriteStream(output, { highWaterMark: 1 << 20 }),
  );
  const ms = performance.now() - t0;
  const last = stages.at(-1);
  const status = last.result ? (await last.result).status : 0;
  console.log(JSON.stringify({ ms, peak: peakMemory(), status }));
}

// 20,000 encode() calls at once: prints { ms, peak, instances, same }.
async function manyCalls() {
  const zef = await zefModule();
  const calls = 20000;
  const bytes = Uint8Array.from({ length: 1000 }, (_, i) => (i * 7) & 0xff);
  const t0 = performance.now();
  const results = await Promise.all(Array.from({ length: calls }, (_, i) => zef.encode(bytes, `f${i}.bin`)));
  const ms = performance.now() - t0;
  const same = results.every((r, i) => r.status === 0 && new TextDecoder().decode(r.section.subarray(0, 20)).startsWith(`begin 755 f${i}.bin`));
  console.log(JSON.stringify({ ms, peak: peakMemory(), instances: zef.instanceCount(), same }));
}

const mb = (bytes, ms) => (bytes / (ms / 1000) / 1e6).toFixed(0);

if (job === 'calls') {
  await manyCalls();
} else if (job) {
  await measure(job, ...rest);
} else {
  const build = resolve(buildArg ?? 'build/release');
  process.env.ZEF_WEB_DIR ??= join(build, 'web');
  const mib = Number(process.env.BENCH_STREAM_MIB ?? 256);
  const bytes = mib * 1048576;
  const work = mkdtempSync(join(process.env.BENCH_TMP ?? tmpdir(), 'zefstreams-'));
  const child = (...args) => {
    const r = spawnSync(process.execPath, [script, buildArg ?? 'build/release', ...args], { encoding: 'utf8', env: process.env });
    if (r.status !== 0) throw new Error(`${args[0]}: ${r.stderr}`);
    return JSON.parse(r.stdout);
  };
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
    const output = join(work, 'out');
    const sha = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');
    const packed = spawnSync('sh', ['-c', `'${join(build, 'zefpack')}' in.bin out.bin in.zef`], { cwd: work });
    if (packed.status !== 0) throw new Error(`zefpack failed: ${packed.stderr}`);
    const want = { encode: sha(section), decode: sha(input), both: sha(input) };
    const rows = [];
    for (const size of [1 << 20, 1 << 16]) {
      for (const what of ['encode', 'decode', 'both']) {
        const got = child(what, what === 'decode' ? section : input, output, String(size));
        const same = sha(output) === want[what] && got.status === 0 ? 'same' : 'DIFFERENT';
        rows.push(`| ${what} | ${size >> 10} KiB | ${mb(bytes, got.ms)} MB/s | ${(got.peak / 1048576).toFixed(0)} MiB | ${same} |`);
        rmSync(output, { force: true });
      }
    }
    console.log(`\nThe module's streams in Node.js ${process.version}, ${mib} MiB of random bytes, file to file:\n`);
    console.log('| through | read in pieces of | speed (file data) | peak resident memory of the process | output beside the native programs |');
    console.log('|---|---|---|---|---|');
    for (const row of rows) console.log(row);
    const calls = child('calls');
    console.log(`\n20,000 encode() calls of 1,000 bytes made at once: all done in ${(calls.ms / 1000).toFixed(2)} s, ` +
      `on ${calls.instances} WebAssembly instance(s), peak resident memory ${(calls.peak / 1048576).toFixed(0)} MiB, ` +
      `${calls.same ? 'every section as asked' : 'SOME SECTIONS WRONG'}.`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
