// The Node.js module (build/web/zef.mjs, ZEF_WEB_DIR) beyond the
// conformance rows, which run its encode and decode calls on every row the
// page can mean (tests/conformance/web.cpp): inputs past its stream buffer
// against the native programs, with the SIMD and the scalar WebAssembly
// build, and what only the module offers.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { latin1, nativeDecode, nativeEncode } from './cases.mjs';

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
const switchNames = ['--help', '-h', '-?', '/?', '/h', '--version'];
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
