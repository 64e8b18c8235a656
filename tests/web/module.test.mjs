// The Node.js module (build/web/zef.mjs, ZEF_WEB_DIR) against the native
// programs: every section, file, message and status the same, byte for
// byte, with the SIMD and the scalar WebAssembly build.
import assert from 'node:assert/strict';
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
    test('encodes as zefpack does', async () => {
      for (const c of encodeCases) {
        const want = nativeEncode(c);
        const got = await zef.encode(c.bytes, c.name, options);
        assert.equal(got.status, want.status, c.name);
        assert.ok(Buffer.from(got.section).equals(want.stdout), c.name);
      }
    });

    test('refuses the names zefpack refuses, with its message', async () => {
      for (const name of ['my file.txt', 'a\tb', '']) {
        const want = nativeEncode({ name, bytes: Uint8Array.of(1) });
        const got = await zef.encode(Uint8Array.of(1), name, options);
        assert.equal(got.status, want.status, JSON.stringify(name));
        assert.equal(text(got.stderr), text(want.stderr));
        assert.equal(got.section.length, 0);
      }
    });

    test('decodes as zefunpack does, messages and refusals included', async () => {
      for (const c of decodeCases) {
        const want = nativeDecode(latin1(c.text));
        const got = await zef.decode(latin1(c.text), options);
        assert.equal(got.status, want.status, c.what);
        assert.equal(text(got.stdout), text(want.stdout), c.what);
        assert.equal(text(got.stderr), text(want.stderr), c.what);
        assert.deepEqual(
          got.files.map((f) => [f.name, text(f.bytes)]),
          want.files.map((f) => [f.name, text(f.bytes)]),
          c.what,
        );
      }
    });
  });
}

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
