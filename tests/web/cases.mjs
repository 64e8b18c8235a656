// What the Node.js and browser tests share: the inputs they encode and
// decode, and the native programs' results for them, which the web build
// must give byte for byte. ZEFPACK and ZEFUNPACK name the native programs.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

function randomBytes(n, seed) {
  const bytes = new Uint8Array(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    bytes[i] = x & 0xff;
  }
  return bytes;
}

// Files to encode: the sizes around a line, a large random file and one
// with every byte value.
export const encodeCases = [
  { name: 'empty.bin', bytes: new Uint8Array(0) },
  { name: 'one.bin', bytes: Uint8Array.of(0xa5) },
  { name: 'line.bin', bytes: randomBytes(45, 1) },
  { name: 'line-and-one.bin', bytes: randomBytes(46, 2) },
  { name: 'random.bin', bytes: randomBytes(1 << 20, 3) },
  { name: 'all-bytes.bin', bytes: Uint8Array.from({ length: 512 }, (_, i) => i & 0xff) },
];

// Runs a native program on standard input in a fresh directory: status,
// standard output and error, and the files it left.
export function runNative(program, args, input) {
  const dir = mkdtempSync(join(tmpdir(), 'zef-web-'));
  try {
    const r = spawnSync(program, args, { cwd: dir, input, maxBuffer: 1 << 30 });
    const files = readdirSync(dir)
      .sort()
      .map((name) => ({ name, bytes: new Uint8Array(readFileSync(join(dir, name))) }));
    return { status: r.status, stdout: r.stdout, stderr: r.stderr, files };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const nativeEncode = (c) => runNative(process.env.ZEFPACK, [c.name], c.bytes);
export const nativeDecode = (text) => runNative(process.env.ZEFUNPACK, [], text);

const section = (name, bytes) => nativeEncode({ name, bytes }).stdout.toString('latin1');
const data = randomBytes(4000, 4);
const clean = section('f.bin', data);
const lf = clean.replaceAll('\r\n', '\n');
// Data lines with "`" sent as blanks and the trailing blanks stripped.
const stripped = lf
  .split('\n')
  .map((line, i, all) => (i > 0 && i < all.length - 3 ? line.replaceAll('`', ' ').trimEnd() : line))
  .join('\n');
const zeros = section('zeros.bin', new Uint8Array(300))
  .replaceAll('\r\n', '\n')
  .replace(/\n([^\n]+)\n`\n/, (m, last) => `\n${last.replaceAll('`', ' ').trimEnd()}\n\`\n`)
  .replace(/^M(`+)$/gm, 'M');

// Sections as they arrive after transit, and hostile ones. Each is decoded
// from standard input; the texts are latin1 strings of bytes.
export const decodeCases = [
  { what: 'clean', text: clean },
  { what: 'LF only', text: lf },
  { what: 'blanks stripped', text: stripped },
  { what: 'zero lines stripped', text: zeros },
  { what: 'lost zero-count line', text: lf.replace('\n`\nend\n', '\nend\n-- \nsignature\n') },
  { what: 'cut section', text: lf.slice(0, lf.length / 2) },
  { what: 'mail headers around it', text: `From: ann@example.org\nSubject: file\n\nbegin here\n${lf}-- \nAnn\n` },
  { what: 'no section', text: 'Hello,\nno file today.\n' },
  { what: 'no end line', text: lf.replace('\nend\n', '\nEND\n') },
  { what: 'name outside', text: 'begin 644 ../evil\n#86)C\n`\nend\n' },
  { what: 'absolute name', text: 'begin 644 /tmp/evil\n#86)C\n`\nend\n' },
  { what: 'control characters', text: 'begin 644 a\x1b[31mb\x7f\n#86)C\n`\nend\n' },
  { what: 'name too long', text: `begin 644 ${'n'.repeat(300)}\n#86)C\n\`\nend\n` },
];

export const latin1 = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
