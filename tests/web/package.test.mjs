// The module as an npm package: `npm pack` in the web build's directory
// (ZEF_WEB_DIR), the tarball installed without the network into an empty
// project, imported there by its name, and its declarations held against
// code that uses every export, by TypeScript (ZEF_NODE_MODULES).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

const webDir = process.env.ZEF_WEB_DIR;
const work = mkdtempSync(join(tmpdir(), 'zef-package-'));
after(() => rmSync(work, { recursive: true, force: true }));

function run(command, args, cwd) {
  const r = spawnSync(command, args, { cwd, encoding: 'utf8' });
  assert.equal(r.status, 0, `${command} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

const { name, version } = JSON.parse(readFileSync(join(webDir, 'package.json'), 'utf8'));
const project = join(work, 'project');

test('npm pack gives a tarball that installs offline and imports by its name', () => {
  const [packed] = JSON.parse(run('npm', ['pack', '--json', '--pack-destination', work], webDir));
  assert.match(packed.filename, /^zef-.*\.tgz$/);
  assert.deepEqual(packed.files.map((f) => f.path).sort(), [
    'LICENSE',
    'index.html',
    'package.json',
    'zef.cjs',
    'zef.d.cts',
    'zef.d.ts',
    'zef.mjs',
  ]);
  mkdirSync(project);
  run('npm', ['install', '--offline', '--no-audit', '--no-fund', join(work, packed.filename)], project);

  writeFileSync(
    join(project, 'use.mjs'),
    `import { encodeStream, decodeStream } from '${name}';
const bytes = Uint8Array.from({ length: 100000 }, (_, i) => i & 0xff);
const d = decodeStream();
const out = [];
for await (const piece of new Blob([bytes]).stream().pipeThrough(encodeStream('--help')).pipeThrough(d)) out.push(piece);
const back = new Uint8Array(await new Blob(out).arrayBuffer());
console.log(JSON.stringify({ header: (await d.header).name, result: await d.result, same: back.join() === bytes.join() }));
`,
  );
  const got = JSON.parse(run('node', ['use.mjs'], project));
  assert.deepEqual(got, { header: '--help', result: { status: 0, messages: [] }, same: true });
  const installed = join(project, 'node_modules', name);
  const manifest = JSON.parse(readFileSync(join(installed, 'package.json'), 'utf8'));
  assert.equal(manifest.version, version);
  assert.equal(manifest.license, 'MIT');
  assert.match(readFileSync(join(installed, 'LICENSE'), 'utf8'), /^MIT License\n[^]*Permission is hereby granted/);
});

test('require() loads the package as import does', () => {
  writeFileSync(
    join(project, 'use.cjs'),
    `const zef = require('${name}');
(async () => {
  const e = await zef.encode(Uint8Array.of(1, 2, 3), 'r.bin');
  const d = await zef.decode(e.section, { rules: 'windows' });
  console.log(JSON.stringify({ name: d.files[0].name, bytes: [...d.files[0].bytes], stream: typeof zef.decodeStream }));
})();
`,
  );
  // The CommonJS file itself, not require() of the ES module, which only
  // some Node.js versions of those the package names can do.
  assert.equal(JSON.parse(run('node', ['-p', `JSON.stringify(require.resolve('${name}'))`], project)).endsWith('zef.cjs'), true);
  assert.deepEqual(JSON.parse(run('node', ['use.cjs'], project)), { name: 'r.bin', bytes: [1, 2, 3], stream: 'function' });
});

test('the declarations describe every export as code uses it', () => {
  writeFileSync(
    join(project, 'use.ts'),
    `import * as zef from '${name}';
async function use(file: Blob): Promise<number> {
  const size: number = await zef.encodedSize('a.bin', file.size, 0o644);
  const problem: string | null = await zef.nameProblem('a b');
  const simd: boolean = zef.simdAvailable();
  const e: zef.EncodeResult = await zef.encode(new Uint8Array(3), 'a.bin', { onData: (p: Uint8Array) => p.length });
  const d: zef.DecodeResult = await zef.decode(e.section, { simd: false, rules: 'windows' });
  const shown: string = await zef.shownName(d.files[0].nameBytes);
  const stream = zef.decodeStream({ rules: 'dos' });
  await file.stream().pipeThrough(zef.encodeStream('a.bin', { mode: 0o600 })).pipeThrough(stream).pipeTo(new WritableStream());
  const pair: ReadableWritablePair<Uint8Array, Uint8Array> = zef.encodeStream('b.bin');
  const header: zef.SectionHeader | null = await stream.header;
  const result: zef.StreamResult = await stream.result;
  const all: zef.SectionsResult = await zef.decodeSections('text');
  const first: Uint8Array | null = all.sections[0].bytes;
  return size + (pair.readable ? 1 : 0) + zef.instanceCount() + (problem?.length ?? 0) + Number(simd) + shown.length + (header?.mode ?? 0) + result.status + (first?.length ?? 0);
}
export { use };
`,
  );
  const tsc = join(process.env.ZEF_NODE_MODULES, 'typescript', 'bin', 'tsc');
  const options = ['--noEmit', '--strict', '--module', 'nodenext', '--target', 'es2022', '--lib', 'es2022,dom'];
  run('node', [tsc, ...options, 'use.ts'], project);
  // And a wrong use is caught: the check can fail.
  writeFileSync(join(project, 'wrong.ts'), `import { encodeStream } from '${name}';\nencodeStream(42);\n`);
  const r = spawnSync('node', [tsc, ...options, 'wrong.ts'], { cwd: project, encoding: 'utf8' });
  assert.notEqual(r.status, 0);
  assert.match(r.stdout, /TS2345/);
});
