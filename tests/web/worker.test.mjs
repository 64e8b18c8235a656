// The page's worker (web/worker.js) in the machine's Chromium, started as the
// page starts it: from the inline script of a page opened from disk, under
// the page's Content-Security-Policy. Its outputs are compared with the
// native programs' byte for byte.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { openBrowser } from './browser.mjs';
import { latin1, nativeDecode, nativeEncode } from './cases.mjs';
import { holdScript, holdType } from './hold.mjs';

const webDir = process.env.ZEF_WEB_DIR;
const source = (path) => readFileSync(path, 'utf8');
const hash = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// A page of the test's own with the module and the worker inline as
// web/assemble.mjs puts them, and in the page's part a function that runs
// one job on the worker and gathers every message it answers, each output
// of a batch as a message { type: 'file', id, ... } of its own with its
// bytes in `text`.
function harness() {
  const worker = source(fileURLToPath(new URL('../../web/worker.js', import.meta.url)));
  const page = `
const worker = startZefWorker();
const replies = new Map();
worker.onmessage = ({ data }) => {
  if (data.type === 'files') for (const f of data.files) replies.get(data.id).push({ type: 'file', id: data.id, ...f });
  else replies.get(data.id).push(data);
  if (data.type === 'end' || data.type === 'error') replies.get(data.id).done();
};
window.job = (message, cancelAfterProgress = false) =>
  new Promise((done) => {
    const got = [];
    got.done = () => done(Promise.all(got.map(async (m) =>
      m.data ? { ...m, data: undefined, text: [...new Uint8Array(await new Blob([m.data]).arrayBuffer())] } : m)));
    got.push = (m) => {
      Array.prototype.push.call(got, m);
      if (cancelAfterProgress && m.type === 'progress') worker.postMessage({ type: 'cancel', id: message.id });
    };
    replies.set(message.id, got);
    worker.postMessage(message);
  });
window.bytes = (n) => {
  const b = new Uint8Array(n);
  for (let i = 0; i < n; i++) b[i] = (i * 131 + (i >> 11)) & 0xff;
  return b;
};`;
  // holdScript: inputs of holdType stop halfway until the worker gets a
  // cancel.
  const script = `${source(join(webDir, 'zef.mjs'))}\n${holdScript}${worker}\n'zef page part';\n${page}`;
  const csp = `default-src 'none'; script-src ${hash(script)} 'wasm-unsafe-eval'; worker-src blob:`;
  return `<!doctype html><meta charset="utf-8"><meta http-equiv="Content-Security-Policy" content="${csp}">
<script type="module">${script}</script>`;
}

let browser;
let page;
let work;
before(async () => {
  work = mkdtempSync(join(tmpdir(), 'zef-worker-'));
  writeFileSync(join(work, 'harness.html'), harness());
  browser = await openBrowser();
  page = await browser.context.newPage();
  page.on('pageerror', (e) => console.error(e));
  await page.goto(pathToFileURL(join(work, 'harness.html')).href);
  // Waits for the harness, or fails on an error of its script.
  await Promise.race([
    page.waitForFunction(() => typeof window.job === 'function'),
    new Promise((_, fail) => page.once('pageerror', fail)),
  ]);
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

const bytesOf = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 131 + (i >> 11)) & 0xff);
const kinds = (replies) => replies.map((m) => m.type).filter((t) => t !== 'progress');

test('encodes a file as zefpack does, the name as data, with progress', async () => {
  for (const name of ['big.bin', '--help', '-?']) {
    const n = name === 'big.bin' ? 3 << 20 : 100;
    const replies = await page.evaluate(
      ([name, n]) => job({ type: 'encode', id: name, file: new Blob([bytes(n)]), name }),
      [name, n],
    );
    assert.deepEqual(kinds(replies), ['file', 'end'], name);
    const file = replies.find((m) => m.type === 'file');
    const want = nativeEncode({ name: 'x', bytes: bytesOf(n) }).stdout.toString('latin1');
    assert.equal(Buffer.from(file.text).toString('latin1'), want.replace('begin 755 x', `begin 755 ${name}`));
    assert.equal(file.size, file.text.length);
    const progress = replies.filter((m) => m.type === 'progress');
    assert.deepEqual(progress.at(-1), { type: 'progress', id: name, done: n, total: n });
    assert.equal(replies.at(-1).status, 0);
  }
});

test('refuses a name that cannot stand on a header line', async () => {
  const replies = await page.evaluate(() => job({ type: 'encode', id: 'e', file: new Blob(['a']), name: 'my file' }));
  assert.deepEqual(kinds(replies), ['error']);
  assert.match(replies[0].message, /white space/);
  // Nor one that some receiver refuses.
  const refused = await page.evaluate(() => job({ type: 'encode', id: 'r', file: new Blob(['a']), name: '/?' }));
  assert.deepEqual(kinds(refused), ['error']);
});

test('decodes every section of a text, each as zefunpack decodes a first one', async () => {
  const one = nativeEncode({ name: 'one.bin', bytes: bytesOf(5000) }).stdout.toString('latin1');
  const two = nativeEncode({ name: 'two.bin', bytes: bytesOf(7) }).stdout.toString('latin1');
  const parts = [one, 'begin 644 ../evil\n#86)C\n`\nend\n', `Regards\n${two}`, 'begin 644 a\x1b[2Jb\n#86)C\n`\nend\n'];
  const text = parts.join('');
  for (const input of [{ text }, { file: latin1(text) }]) {
    const replies = await page.evaluate(
      ([input]) => job({ type: 'decode', id: 'd', ...(input.file ? { file: new Blob([new Uint8Array(input.file)]) } : input) }),
      [{ ...input, file: input.file && [...input.file] }],
    );
    const files = replies.filter((m) => m.type === 'file');
    assert.equal(files.length, 4);
    files.forEach((f, i) => {
      const want = nativeDecode(latin1(parts[i]));
      assert.equal(f.index, i);
      assert.equal(f.status, want.status);
      assert.equal(f.messages.map((m) => m.text).join(''), want.stderr.toString('latin1'));
      assert.deepEqual(f.text ?? null, want.files[0] ? [...want.files[0].bytes] : null);
      assert.equal(Buffer.from(f.nameBytes).toString('latin1'), ['one.bin', '../evil', 'two.bin', 'a\x1b[2Jb'][i]);
      assert.equal(f.name, ['one.bin', '../evil', 'two.bin', 'a?[2Jb'][i]);
      assert.equal(f.shown, f.name);
    });
    assert.deepEqual(replies.at(-1), { type: 'end', id: 'd', status: 4, messages: [], count: 4 });
  }
});

test('says "No begin line" for a text without a section', async () => {
  const replies = await page.evaluate(() => job({ type: 'decode', id: 'n', text: 'Hello\n' }));
  assert.deepEqual(replies.at(-1), {
    type: 'end',
    id: 'n',
    status: 0,
    messages: [{ stream: 'stderr', text: 'No begin line\n' }],
    count: 0,
  });
});

test('stops at once when cancelled, with no file', async () => {
  // The input waits halfway for the cancel, which comes after the first
  // progress.
  const replies = await page.evaluate(
    (type) => job({ type: 'encode', id: 'c', file: new Blob(Array(64).fill(bytes(1 << 20)), { type }), name: 'c.bin' }, true),
    holdType,
  );
  assert.deepEqual(kinds(replies), ['end']);
  assert.equal(replies.at(-1).cancelled, true);
  assert.ok(replies.filter((m) => m.type === 'progress').at(-1).done < 64 << 20);
});
