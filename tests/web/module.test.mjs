// The Node.js module (build/web/zef.mjs, ZEF_WEB_DIR) beyond the
// conformance rows, which run its encode and decode calls on every row the
// page can mean (tests/conformance/web.cpp): inputs past its stream buffer
// against the native programs, with the SIMD and the scalar WebAssembly
// build, and what only the module offers.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { decodeCases, encodeCases, latin1, nativeDecode, nativeEncode } from './cases.mjs';

const zef = await import(pathToFileURL(join(process.env.ZEF_WEB_DIR, 'zef.mjs')));
const text = (bytes) => Buffer.from(bytes).toString('latin1');

test('this engine runs the SIMD build', () => {
  assert.equal(zef.simdAvailable(), true);
});

for (const [build, options] of [['SIMD', {}], ['scalar', { simd: false }]]) {
  describe(`${build} build`, () => {
    // The conformance rows (conformance_web_*) hold every encode and decode
    // of the table against what the programs must do; their inputs stay
    // below the module's 1 MiB stream buffer, which this input passes twice.
    test('encodes and decodes past the stream buffer as the programs do', async () => {
      const bytes = Uint8Array.from({ length: 5 << 19 }, (_, i) => (i * 131 + (i >> 11)) & 0xff);
      const c = { name: 'large.bin', bytes };
      const want = nativeEncode(c);
      const encoded = await zef.encode(c.bytes, c.name, options);
      assert.equal(encoded.status, want.status);
      assert.ok(Buffer.from(encoded.section).equals(want.stdout));
      const decoded = await zef.decode(encoded.section, options);
      const wantFiles = nativeDecode(want.stdout).files;
      assert.equal(decoded.status, 0);
      assert.deepEqual(
        decoded.files.map((f) => [f.name, Buffer.from(f.bytes)]),
        wantFiles.map((f) => [f.name, Buffer.from(f.bytes)]),
      );
    });
  });
}

// A file may be called anything a switch is called: its name is data.
// ('/?' and '/h' lead outside the current directory: no encoder writes them.)
const switchNames = ['--help', '-h', '-?', '--version'];
const headerOf = (section) => text(section).slice(0, text(section).indexOf('\r\n') + 2);
const afterHeader = (section) => text(section).slice(headerOf(section).length);

test('encodes a file named like a switch under its name', async () => {
  const bytes = Uint8Array.from({ length: 100 }, (_, i) => i);
  const plain = (await zef.encode(bytes, 'plain.bin')).section;
  for (const name of switchNames) {
    const r = await zef.encode(bytes, name);
    assert.equal(r.status, 0, name);
    assert.deepEqual(r.messages, [], name);
    assert.equal(headerOf(r.section), `begin 755 ${name}\r\n`);
    assert.equal(afterHeader(r.section), afterHeader(plain), name);
  }
});

test('decodes text and byte arrays alike, and what it encoded', async () => {
  const bytes = Uint8Array.from({ length: 1000 }, (_, i) => (i * 7) & 0xff);
  const { section } = await zef.encode(bytes, 'back.bin');
  for (const input of [section, section.buffer, new TextDecoder().decode(section)]) {
    const r = await zef.decode(input);
    assert.equal(r.status, 0);
    assert.deepEqual(r.messages, []);
    assert.equal(r.files[0].name, 'back.bin');
    assert.deepEqual(r.files[0].bytes, bytes);
  }
});

test('shows names from the data as the messages do', async () => {
  assert.equal(await zef.shownName(latin1('a\x1b[2Jb\x7f')), 'a?[2Jb?');
  assert.equal(await zef.shownName(new TextEncoder().encode('a\u202eb\u0085c')), 'a?b?c');
  assert.equal(await zef.shownName(latin1('plain.txt')), 'plain.txt');
});

test('hands the data output to onData piece by piece, keeping none of it', async () => {
  const bytes = Uint8Array.from({ length: 3 << 20 }, (_, i) => (i * 31 + (i >> 9)) & 0xff);
  const collect = () => {
    const pieces = [];
    return { pieces, onData: (piece) => pieces.push(Buffer.from(piece)) };
  };
  const whole = await zef.encode(bytes, 'big.bin');
  const enc = collect();
  const streamed = await zef.encode(bytes, 'big.bin', { onData: enc.onData });
  assert.equal(streamed.section.length, 0);
  assert.ok(enc.pieces.length > 1);
  assert.ok(Buffer.concat(enc.pieces).equals(Buffer.from(whole.section)));
  const dec = collect();
  const r = await zef.decode(whole.section, { onData: dec.onData });
  assert.equal(r.files[0].name, 'big.bin');
  assert.equal(r.files[0].bytes.length, 0);
  assert.ok(Buffer.concat(dec.pieces).equals(Buffer.from(bytes)));
});

// ---- Streams

// Writes the pieces to a stream and collects what comes out.
async function through(stream, pieces) {
  const out = [];
  const reading = (async () => {
    for await (const piece of stream.readable) out.push(piece);
  })();
  reading.catch(() => {}); // a failed write says why first
  const writer = stream.writable.getWriter();
  for (const piece of pieces) await writer.write(piece);
  await writer.close();
  await reading;
  return Buffer.concat(out);
}

// The bytes cut into pieces of the sizes given, round and round.
function cut(bytes, sizes) {
  const pieces = [];
  for (let at = 0, k = 0; at < bytes.length; k++) {
    const n = sizes[k % sizes.length];
    pieces.push(bytes.subarray(at, at + n));
    at += n;
  }
  return pieces;
}
const cuts = [[1], [7, 45, 1000], [65536]];

test('encodeStream writes what zefpack writes, however the input is cut', async () => {
  for (const c of encodeCases) {
    const want = nativeEncode(c).stdout;
    for (const sizes of c.bytes.length > 4096 ? cuts.slice(1) : cuts) {
      const got = await through(zef.encodeStream(c.name), cut(c.bytes, sizes));
      assert.ok(got.equals(want), `${c.name} in pieces of ${sizes}`);
    }
    assert.equal(await zef.encodedSize(c.name, c.bytes.length), want.length, c.name);
  }
});

test('encodeStream takes the name as data and the mode given', async () => {
  for (const name of switchNames) {
    const got = await through(zef.encodeStream(name), [Uint8Array.of(1, 2, 3)]);
    assert.equal(headerOf(got), `begin 755 ${name}\r\n`);
  }
  const got = await through(zef.encodeStream('m.bin', { mode: 0o600 }), [Uint8Array.of(1)]);
  assert.equal(headerOf(got), 'begin 600 m.bin\r\n');
  assert.equal(await zef.encodedSize('m.bin', 1, 0o600), got.length);
});

// Names zefpack refuses, with what every encoding call says of them.
const refusedNames = [
  ['my photo.jpg', /white space/],
  ['a\nb', /control/],
  ['a\0b', /control/],
  ['', /empty/],
  ['n'.repeat(4096), /too long/],
  ['n'.repeat(3 << 20), /too long/],
  ['half \ud83d', /lone surrogate/],
  ['/etc/x', /outside/],
  ['a/../../x', /outside/],
  ['file.txt\u202Eexe.js', /control/],
  ['x\u0085y', /control/],
  ['.zefunpack-abc123', /temporary/],
];

test('encode, nameProblem and encodedSize refuse with status 2 what zefpack refuses', async () => {
  for (const [name, why] of refusedNames) {
    const what = JSON.stringify(name.slice(0, 20));
    const r = await zef.encode(Uint8Array.of(1), name);
    assert.equal(r.status, 2, what);
    assert.equal(r.section.length, 0, what);
    assert.match(r.messages.map((m) => m.text).join(''), why, what);
    assert.match(await zef.nameProblem(name), why, what);
    assert.equal(await zef.encodedSize(name, 10), 0, what);
  }
  assert.equal(await zef.nameProblem('ok.bin'), null);
  // The longest name the module writes is one its decoder reads (in
  // components that the usual file systems take).
  const longest = `${'d'.repeat(254)}/`.repeat(16) + 'f'.repeat(15);
  assert.equal(longest.length, 4095);
  const r = await zef.encode(Uint8Array.of(1), longest);
  assert.equal(r.status, 0);
  assert.equal(r.section.length, await zef.encodedSize(longest, 1));
  assert.equal((await zef.decode(r.section)).files[0].name, longest);
});

test('encodeStream refuses a name before it takes input, and a mode at once', async () => {
  for (const [name, why] of refusedNames) {
    await assert.rejects(through(zef.encodeStream(name), [Uint8Array.of(1)]), why, JSON.stringify(name.slice(0, 20)));
  }
  for (const mode of [-1, 1.5, 0o10000]) assert.throws(() => zef.encodeStream('ok.bin', { mode }), /mode/);
});

test('encodedSize counts sections past what 32-bit sizes hold', async () => {
  // Header, full lines of 63 characters for 45 bytes, a short last line,
  // the zero-count line and "end".
  const size = (n) => {
    const rest = n % 45;
    return 'begin 755 big.bin\r\n'.length + Math.floor(n / 45) * 63 + (rest ? 4 * Math.ceil(rest / 3) + 3 : 0) + 8;
  };
  for (const n of [0, 1, 44, 45, 46, 1e6 + 1, 2 ** 32 + 1, 5e9 + 1, 2 ** 40 + 7, 2 ** 52 + 3]) {
    assert.equal(await zef.encodedSize('big.bin', n), size(n), String(n));
  }
  await assert.rejects(zef.encodedSize('big.bin', -1), /size/);
});

// Header names as a stranger may send them, and whether a file is made
// under each rule set (0) or refused (4) with the library's reason.
const hostileNames = [
  ['..\\..\\evil.bat', 0, 4, 4, /outside/],
  ['C:\\Windows\\evil.dll', 0, 4, 4, /outside/],
  ['\\\\server\\share\\x', 0, 4, 4, /outside/],
  ['/etc/x', 4, 4, 4, /outside/],
  ['a/../../x', 4, 4, 4, /outside/],
  ['CON', 0, 4, 4, /device/],
  ['nul.txt', 0, 4, 4, /device/],
  ['a:b', 0, 4, 4, /outside/],
  ['sub\\ok.txt', 0, 0, 0, null],
];

test('decoding judges names by the rules asked for, the host\'s by default', async () => {
  const section = (name) => nativeEncode({ name: 'n.bin', bytes: Uint8Array.of(9) }).stdout.toString('latin1').replace('n.bin', name);
  const host = process.platform === 'win32' ? 2 : 0;
  for (const [name, posix, dos, windows, why] of hostileNames) {
    const want = [posix, dos, windows];
    for (const [k, rules] of ['posix', 'dos', 'windows'].entries()) {
      const what = `${name} under ${rules}`;
      const one = await zef.decode(section(name), { rules });
      assert.equal(one.status, want[k], what);
      assert.equal(one.files.length, want[k] ? 0 : 1, what);
      if (want[k]) assert.match(one.messages.map((m) => m.text).join(''), why, what);
      const all = await zef.decodeSections(section(name), { rules });
      assert.equal(all.sections[0].status, want[k], what);
      const d = zef.decodeStream({ rules });
      await through(d, [section(name)]);
      assert.equal((await d.result).status, want[k], what);
      assert.equal((await d.header)?.name ?? null, want[k] ? null : name, what);
    }
    assert.equal((await zef.decode(section(name))).status, want[host], `${name} by default`);
  }
  await assert.rejects(zef.decode('', { rules: 'vms' }), /rules/);
  assert.throws(() => zef.decodeStream({ rules: 'vms' }), /rules/);
});

test('many calls at once all finish, on a few instances', async () => {
  const calls = Array.from({ length: 20000 }, (_, i) => {
    const bytes = Uint8Array.from({ length: 1000 }, (_, k) => (i + k * 7) & 0xff);
    return [bytes, zef.encode(bytes, `f${i}.bin`)];
  });
  // Runs that fail (a refused name, a cut section) leave their instance fit
  // for the next run.
  const mixed = [zef.encode(Uint8Array.of(1), 'a b'), zef.decode('begin 644 cut.bin\nM'), zef.shownName(latin1('x\x1b'))];
  const one = nativeEncode({ name: 's.bin', bytes: Uint8Array.of(42) }).stdout.toString('latin1');
  const sections = Array.from({ length: 2000 }, (_, i) => zef.decodeSections(one.replace('s.bin', `s${i}.bin`).repeat(2)));
  assert.ok(zef.instanceCount() <= 4, `${zef.instanceCount()} instances`);
  const want = nativeEncode({ name: 'f7.bin', bytes: calls[7][0] }).stdout;
  const results = await Promise.all(calls.map((c) => c[1]));
  assert.ok(Buffer.from(results[7].section).equals(want));
  for (let i = 0; i < results.length; i += 997) {
    const back = await zef.decode(results[i].section);
    assert.equal(back.files[0].name, `f${i}.bin`);
    assert.deepEqual(back.files[0].bytes, calls[i][0]);
  }
  assert.deepEqual((await Promise.all(mixed)).map((r) => r.status ?? r), [2, 0, 'x?']);
  (await Promise.all(sections)).forEach((r, i) => {
    assert.deepEqual(r.sections.map((s) => [s.name, [...s.bytes]]), [[`s${i}.bin`, [42]], [`s${i}.bin`, [42]]]);
  });
  assert.ok(zef.instanceCount() <= 4, `${zef.instanceCount()} instances`);
});

// A browser shows UTF-8 whatever rules judged a name: a DOS code page's
// letters are not what the page shows, so the messages mask the same
// characters under every rule set.
test('messages mask control characters in names under every rule set', async () => {
  const utf8 = (name) => text(new TextEncoder().encode(name));
  const section = (name) => nativeEncode({ name: 'n.bin', bytes: Uint8Array.of(9) }).stdout.toString('latin1').replace('n.bin', utf8(name));
  const hidden = /[\u0080-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/u;
  for (const name of ['x\u202ey*z.txt', 'x\u0085y<z.txt', 'a\u2066b?.txt']) {
    for (const rules of ['posix', 'dos', 'windows']) {
      const what = `${JSON.stringify(name)} under ${rules}`;
      const one = await zef.decode(section(name), { rules });
      const all = await zef.decodeSections(section(name), { rules });
      const d = zef.decodeStream({ rules });
      await through(d, [section(name)]);
      for (const messages of [one.messages, all.sections[0].messages, (await d.result).messages]) {
        const said = messages.map((m) => m.text).join('');
        assert.match(said, /\?/, what);
        assert.doesNotMatch(said, hidden, what);
      }
      assert.doesNotMatch(await zef.shownName(new TextEncoder().encode(name), { rules }), hidden, what);
    }
  }
});

test('decodeStream decodes as zefunpack does, messages and status included', async () => {
  for (const c of decodeCases) {
    const input = latin1(c.text);
    const want = nativeDecode(input);
    for (const sizes of cuts) {
      const d = zef.decodeStream();
      const got = await through(d, cut(input, sizes));
      const { status, messages } = await d.result;
      const header = await d.header;
      assert.equal(status, want.status, c.what);
      assert.equal(messages.filter((m) => m.stream === 'stderr').map((m) => m.text).join(''), text(want.stderr), c.what);
      assert.equal(messages.filter((m) => m.stream === 'stdout').map((m) => m.text).join(''), text(want.stdout), c.what);
      assert.equal(header?.name, want.files[0]?.name, c.what);
      assert.ok(got.equals(Buffer.from(want.files[0]?.bytes ?? [])), `${c.what} in pieces of ${sizes}`);
    }
  }
});

test('decodeStream takes strings, a character split between two of them whole', async () => {
  const bytes = new TextEncoder().encode('π and 😀 in a file\n');
  const section = nativeEncode({ name: 'name-😀.txt', bytes }).stdout.toString('utf8');
  const d = zef.decodeStream();
  // One UTF-16 code unit a piece: the name's emoji comes in two.
  const got = await through(d, ['Before: 😀\n', ...section.split('')]);
  assert.ok(got.equals(Buffer.from(bytes)));
  assert.equal((await d.header).name, 'name-😀.txt');
});

test('the streams take no more input while their output is not read', async () => {
  // 8 MiB: more than the module's buffer, a piece read and the megabyte of
  // output the streams make ahead of the reader.
  const section = nativeEncode({ name: 'p.bin', bytes: new Uint8Array(8 << 20) }).stdout;
  for (const [stream, input] of [
    [zef.encodeStream('p.bin'), new Uint8Array(8 << 20)],
    [zef.decodeStream(), section],
  ]) {
    const writer = stream.writable.getWriter();
    let taken = 0;
    const pieces = cut(input, [1 << 18]);
    for (const piece of pieces) writer.write(piece).then(() => taken++, () => {});
    // Once a first piece is out the stream has started, and all it takes
    // for one piece read it takes before the event loop turns: then it
    // stops, short of the whole input.
    const reader = stream.readable.getReader();
    assert.ok((await reader.read()).value.length > 0);
    const turn = () => new Promise((next) => setImmediate(next));
    await turn();
    const first = taken;
    await turn();
    assert.equal(taken, first, 'pieces taken with no more read');
    assert.ok(taken < pieces.length / 2, `${taken} of ${pieces.length} pieces taken with one piece read`);
    writer.close();
    for (let piece; !(piece = await reader.read()).done; ) assert.ok(piece.value.length > 0);
    assert.equal(taken, pieces.length);
  }
});

test('decodeStream settles its promises when the stream fails', async () => {
  const d = zef.decodeStream();
  d.readable.pipeTo(new WritableStream()).catch(() => {});
  const writer = d.writable.getWriter();
  await writer.write('begin 644 x'); // no header yet: its line goes on
  await writer.abort(new Error('gone'));
  await assert.rejects(d.result, /gone/);
  await assert.rejects(d.header, /gone/);
});

test('decodeSections decodes every section, each as zefunpack decodes a first one', async () => {
  const parts = decodeCases.filter((c) => !['cut section', 'no section'].includes(c.what)).map((c) => c.text);
  const r = await zef.decodeSections(latin1(parts.join('')));
  assert.equal(r.count, parts.length);
  assert.equal(r.sections.length, parts.length);
  r.sections.forEach((s, i) => {
    const want = nativeDecode(latin1(parts[i]));
    assert.equal(s.status, want.status, i);
    assert.equal(s.messages.map((m) => m.text).join(''), text(want.stdout) + text(want.stderr), i);
    assert.deepEqual(s.bytes && text(s.bytes), want.files[0] ? text(want.files[0].bytes) : null, i);
  });
  assert.equal(r.status, 4);
  assert.deepEqual(r.messages, []);
  assert.deepEqual(await zef.decodeSections('Hello\n'), {
    sections: [],
    status: 0,
    messages: [{ stream: 'stderr', text: 'No begin line\n' }],
    count: 0,
  });
});

test('decodeSections finds a section right after one whose end line is missing', async () => {
  const a = nativeEncode({ name: 'a.bin', bytes: Uint8Array.of(1, 2) }).stdout.toString('latin1');
  const b = nativeEncode({ name: 'b.bin', bytes: Uint8Array.of(3) }).stdout.toString('latin1');
  const r = await zef.decodeSections(a.replace('end\r\n', '') + b);
  assert.deepEqual(r.sections.map((s) => [s.name, [...s.bytes], s.messages.map((m) => m.text).join('')]), [
    ['a.bin', [1, 2], 'No end line\n'],
    ['b.bin', [3], ''],
  ]);
});

test('every export is declared in zef.d.ts', async () => {
  const declared = readFileSync(join(process.env.ZEF_WEB_DIR, 'zef.d.ts'), 'utf8');
  const exported = Object.keys(zef);
  for (const name of exported) assert.match(declared, new RegExp(`export function ${name}\\b`), name);
});
