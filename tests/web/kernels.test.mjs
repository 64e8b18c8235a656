// The WebAssembly SIMD line kernels against the scalar reference, byte for
// byte (the checks are in kernel_check.cpp, built for WebAssembly).
//   node --test tests/web/kernels.test.mjs  with ZEF_KERNEL_CHECK=<kernel_check.wasm>
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

test('every kernel set matches the scalar reference', async () => {
  let memory;
  let report = '';
  const host = {
    write(h, src, n) {
      report += new TextDecoder().decode(new Uint8Array(memory.buffer, src, n));
      return n;
    },
  };
  const bytes = readFileSync(process.env.ZEF_KERNEL_CHECK);
  const { instance } = await WebAssembly.instantiate(bytes, { zef: host });
  memory = instance.exports.memory;
  const name = (i) => {
    const view = new Uint8Array(memory.buffer, instance.exports.kernel_set_name(i));
    return new TextDecoder().decode(view.subarray(0, view.indexOf(0)));
  };
  const sets = Array.from({ length: instance.exports.kernel_sets() }, (_, i) => name(i));
  assert.deepEqual(sets, ['scalar', 'simd128']);
  assert.equal(instance.exports.kernel_check(), 0, report);
  assert.equal(report, '');
});
