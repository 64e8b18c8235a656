// The page in headless Chromium, driven as a person would, by the names of
// its controls: what it encodes and decodes, downloads and says must be
// what the native programs give, byte for byte, and no request may leave
// the page. ZEF_WEB_DIR is the built page; ZEF_SCREENSHOTS, if set, is the
// folder that gets pictures of the page after a decode. Every wait is for something the page
// does (a control, a state, an event), never for a time.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { openBrowser, serve } from './browser.mjs';
import { decodeCases, encodeCases, latin1, nativeDecode, nativeEncode } from './cases.mjs';
import { holdChannel, holdInPageWorker, holdScript, holdType } from './hold.mjs';

const webDir = process.env.ZEF_WEB_DIR;
const text = (bytes) => Buffer.from(bytes).toString('latin1');
let server, browser, page, work;
const requests = [];

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'zef-page-'));
  server = await serve(webDir);
  browser = await openBrowser();
  browser.context.on('request', (r) => requests.push(r.url()));
  page = await browser.context.newPage();
  await page.addInitScript(holdInPageWorker, holdScript);
  await page.addInitScript(catchDownloads);
  // Waits for the page's script, or fails on an error of it.
  await Promise.race([
    page.goto(`${server.origin}/`).then(() => page.waitForSelector('body[data-ready]')),
    new Promise((_, fail) => page.once('pageerror', fail)),
  ]);
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// Clicks Copy and returns what the page says it did.
async function copy() {
  await page.getByRole('button', { name: 'Copy' }).click();
  const status = page.locator('#copy-status');
  await status.getByText(/./).waitFor();
  return status.innerText();
}

// Clicks a download link and returns the file's suggested name and bytes,
// as Chromium downloads them. Chromium drops a frame's downloads past ten a
// second, so the tests download only a few this way and read the rest
// with saved().
async function download(link) {
  const [d] = await Promise.all([page.waitForEvent('download'), link.click()]);
  return { name: d.suggestedFilename(), bytes: readFileSync(await d.path()) };
}

// In the page (an init script): while globalThis.zefCatch is set, a click
// on a download link downloads nothing; zefCaught gets the name the link
// gives its file and the bytes of the Blob behind it.
function catchDownloads() {
  const blobs = new Map();
  const create = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = create(blob);
    blobs.set(url, blob);
    return url;
  };
  addEventListener('click', (e) => {
    const link = e.target.closest('a[download]');
    if (!globalThis.zefCatch || !link || e.defaultPrevented) return;
    e.preventDefault();
    globalThis.zefCaught = blobs
      .get(link.href)
      .arrayBuffer()
      .then((b) => {
        let bytes = '';
        const all = new Uint8Array(b);
        for (let i = 0; i < all.length; i += 8192) bytes += String.fromCharCode(...all.subarray(i, i + 8192));
        return { name: link.download, bytes };
      });
  });
}

// Clicks a download link as download() does and returns what the page
// offers under it, with no download: the name and the bytes.
async function saved(link, on = page) {
  await on.evaluate(() => (globalThis.zefCatch = true));
  await link.click();
  const got = await on.evaluate(() => {
    globalThis.zefCatch = false;
    return globalThis.zefCaught;
  });
  return { name: got.name, bytes: Buffer.from(got.bytes, 'latin1') };
}

// Resolves when the list's run is over (the page marks it busy meanwhile).
const finished = (list) => page.locator(`${list}[aria-busy="false"]`).waitFor();

// Each entry of the Messages region: the input and what the program said.
function messages(on = page) {
  return on.locator('#message-list > li').evaluateAll((items) =>
    items.map((li) => ({
      input: li.querySelector('strong').textContent,
      said: [...li.querySelectorAll('.program-output')].map((e) => e.textContent).join(''),
    })),
  );
}

// Writes a file for the file choosers into the work directory.
function fixture(name, bytes) {
  writeFileSync(join(work, name), bytes);
  return join(work, name);
}

test('encodes chosen files as zefpack does', async () => {
  const paths = encodeCases.map((c) => {
    writeFileSync(join(work, c.name), c.bytes);
    return join(work, c.name);
  });
  await page.getByLabel('Files to encode').setInputFiles(paths);
  const links = page.getByRole('link', { name: /^Download .*\.zef$/ });
  await links.nth(encodeCases.length - 1).waitFor();
  assert.equal(await links.count(), encodeCases.length);
  let sections = '';
  for (const c of encodeCases) {
    const want = nativeEncode(c).stdout;
    sections += text(want);
    const link = page.getByRole('link', { name: `Download ${c.name}.zef`, exact: true });
    const got = c === encodeCases[1] ? await download(link) : await saved(link);
    assert.equal(got.name, `${c.name}.zef`);
    assert.ok(got.bytes.equals(want), c.name);
  }
  // A text box holds its lines with LF ends; the downloads keep CR LF.
  assert.equal(await page.getByLabel('Encoded text').inputValue(), sections.replaceAll('\r\n', '\n'));
  // Each success is said in Messages, and one byte is not "1 bytes".
  const said = await page.locator('#message-list').innerText();
  assert.match(said, /Made one\.bin\.zef \(\d+ bytes\)\./);
  assert.match(await page.locator('#encode-downloads > li').nth(1).innerText(), /^one\.bin \(1 byte\)/);
});

test('a name with blanks is encoded with "_" for them, and may be changed', async () => {
  const bytes = Buffer.from('a picture\n');
  await page.getByLabel('Files to encode').setInputFiles(fixture('my photo.jpg', bytes));
  const link = page.getByRole('link', { name: 'Download my_photo.jpg.zef', exact: true });
  await link.waitFor();
  assert.match(await page.locator('#message-list').innerText(), /my photo\.jpg\s+.*encoded as my_photo\.jpg/);
  assert.doesNotMatch(await page.locator('main').innerText(), /remotefile/);
  let got = await download(link);
  assert.equal(got.name, 'my_photo.jpg.zef');
  assert.ok(got.bytes.equals(nativeEncode({ name: 'my_photo.jpg', bytes }).stdout));

  const field = page.getByRole('textbox', { name: 'Name in the section of my photo.jpg' });
  await field.fill('holiday.jpg');
  await page.getByRole('button', { name: 'Encode again my photo.jpg' }).click();
  got = await saved(page.getByRole('link', { name: 'Download holiday.jpg.zef', exact: true }));
  assert.ok(got.bytes.equals(nativeEncode({ name: 'holiday.jpg', bytes }).stdout));
  assert.equal(await link.count(), 0);

  // So is a name typed with a blank or a control character.
  await field.fill('new\tname.jpg');
  await field.press('Enter');
  await page.getByRole('link', { name: 'Download new_name.jpg.zef', exact: true }).waitFor();
  assert.equal(await field.inputValue(), 'new_name.jpg');
  assert.match(await page.locator('#message-list').innerText(), /encoded as new_name\.jpg/);
});

test('a file named like a switch is encoded under its name', async () => {
  const bytes = Buffer.from('not a switch');
  // zefpack takes such a name as a switch: the section it would write is
  // that of another name with the header line's name changed.
  const other = nativeEncode({ name: 'x', bytes }).stdout.toString('latin1');
  // ('/?' leads outside the current directory: no encoder writes it.)
  for (const name of ['--help', '-h', '-?', '--version']) {
    await page.getByLabel('Files to encode').setInputFiles(fixture(name, bytes));
    const got = await saved(page.getByRole('link', { name: `Download ${name}.zef`, exact: true }));
    assert.equal(got.bytes.toString('latin1'), other.replace('begin 755 x\r\n', `begin 755 ${name}\r\n`), name);
  }
  // "/?", a switch elsewhere, is a name no receiver takes: it is refused.
  const field = page.getByRole('textbox', { name: /^Name in the section/ });
  await field.fill('/?');
  await field.press('Enter');
  await finished('#encode-downloads');
  assert.match(
    await page.locator('#message-list').innerText(),
    /^--version\s+\/\?: Name leads outside the current directory\s+Not encoded: /,
  );
  assert.equal(await page.locator('#encode-downloads a').count(), 0);
});

test('a file name that would reorder the page is shown masked, and refused before encoding', async () => {
  await page.getByLabel('Files to encode').setInputFiles({
    name: 'file.txt\u202eexe.js',
    mimeType: 'text/plain',
    buffer: Buffer.from('x'),
  });
  await finished('#encode-downloads');
  const shown = await page.locator('#encode-downloads').innerText();
  assert.match(shown, /^file\.txt\?exe\.js \(1 byte\)/);
  assert.doesNotMatch(shown + (await page.locator('#message-list').innerText()), /\u202e/);
  assert.equal(await page.locator('#encode-downloads a').count(), 0);
  // The library's reason, then the way out: another name in the field.
  assert.match(
    await page.locator('#message-list').innerText(),
    /^file\.txt\?exe\.js\s+.*control characters[^]*Not encoded: give the section another name than file\.txt\?exe\.js below/,
  );
  const field = page.getByRole('textbox', { name: 'Name in the section of file.txt?exe.js' });
  await field.fill('file.txt');
  await field.press('Enter');
  await page.getByRole('link', { name: 'Download file.txt.zef', exact: true }).waitFor();
});

test('Copy says what it copied', async () => {
  await page.goto(`${server.origin}/`);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write']);
  assert.match(await copy(), /^Nothing to copy/);

  // A section too large for the box is only noted there: Copy does not
  // take the note for a section.
  const big = fixture('big.bin', Buffer.alloc(7 << 20, 7));
  await page.getByLabel('Files to encode').setInputFiles(big);
  await page.getByRole('link', { name: 'Download big.bin.zef' }).waitFor();
  assert.match(await copy(), /^Nothing to copy\. One section is too large/);

  const small = nativeEncode({ name: 'small.bin', bytes: Buffer.from('abc') }).stdout;
  await page.getByLabel('Files to encode').setInputFiles([fixture('small.bin', Buffer.from('abc')), big]);
  await page.getByRole('link', { name: 'Download big.bin.zef' }).waitFor();
  assert.match(await copy(), /^Copied\. One section is too large/);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), small.toString('latin1'));
});

test('a long file name does not widen the page', async () => {
  const name = `${'n'.repeat(251)}.bin`; // no place to break a line
  const path = fixture(name, Buffer.from('x'));
  const section = fixture('long.zef', nativeEncode({ name, bytes: Buffer.from('x') }).stdout);
  for (const width of [375, 1280]) {
    await page.setViewportSize({ width, height: 700 });
    await page.goto(`${server.origin}/`);
    await page.getByLabel('Files to encode').setInputFiles(path);
    await page.getByLabel('Files to decode').setInputFiles(section);
    await page.getByRole('button', { name: 'Decode', exact: true }).click();
    await page.locator('#decode-downloads a').waitFor();
    assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= width, `at ${width}`);
  }
});

test('decodes pasted text and damaged files as zefunpack does', async () => {
  const pasted = decodeCases.find((c) => c.what === 'mail headers around it');
  const inputs = [{ input: 'Pasted text', c: pasted }];
  const paths = decodeCases.map((c, i) => {
    const name = `case-${i}.txt`;
    writeFileSync(join(work, name), latin1(c.text));
    inputs.push({ input: name, c });
    return join(work, name);
  });
  await page.getByLabel('Text to decode').fill(pasted.text);
  await page.getByLabel('Files to decode').setInputFiles(paths);
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await finished('#decode-downloads');

  const wantFiles = [];
  const wantMessages = inputs.map(({ input, c }) => {
    const r = nativeDecode(latin1(c.text));
    wantFiles.push(...r.files.map((f) => ({ ...f, what: c.what })));
    // "Short file", the only message on standard output, comes before
    // everything the decoder writes to standard error.
    return { input, said: text(r.stdout) + text(r.stderr) };
  });
  assert.deepEqual(await messages(), wantMessages);

  const links = page.locator('#decode-downloads a');
  assert.deepEqual(
    await links.allTextContents(),
    wantFiles.map((f) => `Download ${f.name}`),
  );
  for (const [i, f] of wantFiles.entries()) {
    const got = await saved(links.nth(i));
    assert.equal(got.name, f.name, f.what);
    assert.ok(got.bytes.equals(Buffer.from(f.bytes)), f.what);
  }
});

test('decodes every section of a pasted text and of a chosen file', async () => {
  await page.goto(`${server.origin}/`);
  const made = (name) => ({ name, bytes: Buffer.from(`${name} holds this\n`) });
  const sections = (files) => files.map((f) => `${f.name}:\n${nativeEncode(f).stdout.toString('latin1')}\n`).join('');
  const pasted = ['a.txt', 'b.txt', 'c.txt'].map(made);
  const chosen = ['d.bin', 'e.bin'].map(made);
  await page.getByLabel('Text to decode').fill(sections(pasted));
  await page.getByLabel('Files to decode').setInputFiles(fixture('two.txt', sections(chosen)));
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await finished('#decode-downloads');

  const links = page.locator('#decode-downloads a');
  const all = [...pasted, ...chosen];
  assert.deepEqual(await links.allTextContents(), all.map((f) => `Download ${f.name}`));
  for (const [i, f] of all.entries()) assert.ok((await saved(links.nth(i))).bytes.equals(f.bytes), f.name);
  const said = await page.locator('#message-list').innerText();
  assert.match(said, /Pasted text.*3 sections found, 3 files made\./s);
  assert.match(said, /two\.txt.*2 sections found, 2 files made\./s);
});

test('shows progress while it works, and Cancel leaves nothing', async () => {
  await page.goto(`${server.origin}/`);
  // Inputs that stop halfway until the worker gets the Cancel (hold.mjs).
  const bytes = Buffer.alloc(4 << 20, 0x5a);
  const big = { name: 'big file.bin', mimeType: holdType, buffer: bytes };
  const section = { name: 'big.zef', mimeType: holdType, buffer: nativeEncode({ name: 'big.bin', bytes }).stdout };
  let downloads = 0;
  const count = () => downloads++;
  page.on('download', count);
  // Waits until the bar named after the input has moved, from the input's
  // size; it stays there until the run is cancelled or let go.
  async function midway(label, size) {
    const bar = page.getByRole('progressbar', { name: label });
    await page.locator(`[role=progressbar][aria-label="${label}"]:not([aria-valuenow="0"])`).waitFor();
    assert.ok(Number(await bar.getAttribute('aria-valuenow')) < 100, `${label} ended before Cancel`);
    assert.match(await bar.getAttribute('aria-valuetext'), new RegExp(` of ${size.toLocaleString('en')} bytes\\)$`));
    return bar;
  }
  async function cancelMidway(label, size) {
    const bar = await midway(label, size);
    const cancel = page.getByRole('button', { name: 'Cancel', exact: true });
    assert.equal(await cancel.getAttribute('aria-describedby'), await bar.getAttribute('id'));
    await cancel.click();
    await bar.waitFor({ state: 'detached' });
  }

  await page.getByLabel('Files to encode').setInputFiles(big);
  await cancelMidway('Encoding big file.bin', bytes.length);
  await page.getByLabel('Files to decode').setInputFiles(section);
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await cancelMidway('Decoding big.zef', section.buffer.length);
  assert.equal(await page.locator('a[download]').count(), 0);
  assert.equal(await page.getByLabel('Encoded text').inputValue(), '');
  assert.match(await page.locator('#message-list').innerText(), /big\.zef\s+Cancelled: nothing was made\./);
  assert.equal(downloads, 0);

  // After a Cancel the name may be changed and the file encoded again.
  await page.getByRole('button', { name: 'Encode again big file.bin' }).click();
  await midway('Encoding big file.bin', bytes.length);
  await page.evaluate((channel) => new BroadcastChannel(channel).postMessage('go'), holdChannel);
  await page.getByRole('link', { name: 'Download big_file.bin.zef' }).waitFor();
  assert.match(await page.locator('#message-list').innerText(), /Made big_file\.bin\.zef \(\d/);
  page.off('download', count);
});

// Lets every held input go on (hold.mjs).
const letGo = () => page.evaluate((channel) => new BroadcastChannel(channel).postMessage('go'), holdChannel);

test('Cancel stops the whole run: each file left says so, and "Encode the rest" takes them up', async () => {
  await page.goto(`${server.origin}/`);
  const files = [
    { name: 'first.bin', mimeType: holdType, buffer: Buffer.alloc(1 << 20, 1) },
    { name: 'second.bin', mimeType: 'application/octet-stream', buffer: Buffer.from('two') },
    { name: 'third.bin', mimeType: 'application/octet-stream', buffer: Buffer.from('three') },
  ];
  await page.getByLabel('Files to encode').setInputFiles(files);
  await page.locator('[role=progressbar][aria-label="Encoding first.bin"]:not([aria-valuenow="0"])').waitFor();
  await page.getByRole('button', { name: 'Cancel', exact: true }).click();
  await finished('#encode-downloads');
  assert.equal(await page.locator('a[download]').count(), 0);
  assert.equal(await page.locator('#encode-summary').innerText(), 'Cancelled: 0 of 3 files encoded.');
  const said = await page.locator('#message-list').innerText();
  assert.match(said, /first\.bin\s+Cancelled: nothing was made\./);
  for (const name of ['second', 'third']) assert.match(said, new RegExp(`${name}\\.bin\\s+Not encoded: the run was cancelled\\.`));

  await page.getByRole('button', { name: /^Encode the rest/ }).click();
  await page.locator('[role=progressbar][aria-label="Encoding first.bin"]:not([aria-valuenow="0"])').waitFor();
  await letGo();
  await finished('#encode-downloads');
  assert.equal(await page.locator('#encode-summary').innerText(), '3 of 3 files encoded.');
  for (const f of files) {
    const got = await saved(page.getByRole('link', { name: `Download ${f.name}.zef`, exact: true }));
    assert.ok(got.bytes.equals(nativeEncode({ name: f.name, bytes: f.buffer }).stdout), f.name);
  }
});

// Drops files on a zone as a person would (a drop event whose DataTransfer
// holds them).
async function drop(zone, files) {
  const dataTransfer = await page.evaluateHandle((files) => {
    const d = new DataTransfer();
    for (const [name, bytes] of files) d.items.add(new File([new Uint8Array(bytes)], name));
    return d;
  }, files.map((f) => [f.name, [...f.bytes]]));
  await page.locator(zone).dispatchEvent('drop', { dataTransfer });
}

// Clicks "Download all" on a side and returns the files of its zip.
async function downloadAll(side) {
  const [d] = await Promise.all([
    page.waitForEvent('download'),
    page.locator(side).getByRole('button', { name: /^Download all/ }).click(),
  ]);
  const dir = join(work, `zip-${Date.now()}`);
  mkdirSync(dir);
  const r = spawnSync('unzip', ['-q', await d.path(), '-d', dir], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  return { name: d.suggestedFilename(), files: readdirSync(dir).sort().map((name) => ({ name, bytes: readFileSync(join(dir, name)) })) };
}

test('files dropped on either side are taken as if chosen; "Download all" zips the results', async () => {
  await page.goto(`${server.origin}/`);
  const chosen = [encodeCases[1], encodeCases[4], { name: 'notes.txt', bytes: Buffer.from('notes\n') }];
  await drop('#encode-drop', chosen);
  await finished('#encode-downloads');
  let zip = await downloadAll('#encode-summary + .actions');
  assert.equal(zip.name, 'encoded.zip');
  const want = chosen.map((c) => ({ name: `${c.name}.zef`, bytes: nativeEncode(c).stdout })).sort((a, b) => (a.name < b.name ? -1 : 1));
  assert.deepEqual(zip.files.map((f) => f.name), want.map((f) => f.name));
  zip.files.forEach((f, i) => assert.ok(f.bytes.equals(want[i].bytes), f.name));

  // Dropped on the decode side, files are decoded at once; two sections
  // of one name are both in the zip.
  const made = (name, text) => ({ name, bytes: Buffer.from(text) });
  const [a, b, c] = [made('a.txt', 'first a\n'), made('b.bin', 'b\n'), made('a.txt', 'second a\n')];
  const mail = (files) => Buffer.from(files.map((f) => `Here:\n${nativeEncode(f).stdout.toString('latin1')}`).join('\n'), 'latin1');
  await drop('#decode-drop', [
    { name: 'one.txt', bytes: mail([a, b]) },
    { name: 'two.txt', bytes: mail([c]) },
  ]);
  await finished('#decode-downloads');
  assert.equal(await page.locator('#decode-summary').innerText(), '3 files made from 2 inputs.');
  zip = await downloadAll('#decode-summary + .actions');
  assert.equal(zip.name, 'decoded.zip');
  assert.deepEqual(
    zip.files.map((f) => [f.name, f.bytes.toString()]),
    [['a (2).txt', 'second a\n'], ['a.txt', 'first a\n'], ['b.bin', 'b\n']],
  );
});

test('thousands of sections: each listed, the summary counts them, and Cancel leaves nothing', async () => {
  await page.goto(`${server.origin}/`);
  const n = 2000;
  // zefpack's section, under a name of its own each time.
  const one = nativeEncode({ name: 's0.txt', bytes: Buffer.from('tiny\n') }).stdout.toString('latin1');
  const text = Array.from({ length: n }, (_, i) => one.replace('s0.txt', `s${i}.txt`)).join('');
  // Pasted: Playwright's fill types it in as an edit, which takes minutes
  // for thousands of lines.
  await page.getByLabel('Text to decode').evaluate((box, text) => (box.value = text), text);
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await finished('#decode-downloads');
  assert.equal(await page.locator('#decode-summary').innerText(), `${n.toLocaleString('en')} files made from 1 input.`);
  assert.match(await page.locator('#decode-downloads').innerText(), /2,000 sections found, 2,000 files made\./);
  // Messages is no live region: a screen reader hears the summary (a
  // status), not an announcement per section.
  assert.equal(await page.locator('#messages').getAttribute('aria-live'), null);
  assert.equal(await page.locator('#decode-summary').getAttribute('role'), 'status');
  // The rows come a few at a time, all of them when asked.
  const rows = page.locator('#decode-downloads .rows > li');
  const more = page.locator('#decode-downloads .more');
  assert.equal(await rows.count(), 100 + 1);
  assert.equal(await more.innerText(), 'Show 1,000 more of 1,900 sections');
  while (await more.count()) await more.click();
  assert.equal(await rows.count(), n);
  const got = await saved(page.getByRole('link', { name: `Download s1999.txt`, exact: true }));
  assert.deepEqual([got.name, got.bytes.toString()], ['s1999.txt', 'tiny\n']);

  // A file of them, held halfway and cancelled: nothing is offered.
  await page.getByLabel('Text to decode').fill('');
  await page.getByLabel('Files to decode').setInputFiles({ name: 'many.txt', mimeType: holdType, buffer: Buffer.from(text, 'latin1') });
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await page.locator('[role=progressbar][aria-label="Decoding many.txt"]:not([aria-valuenow="0"])').waitFor();
  await page.getByRole('button', { name: 'Cancel', exact: true }).click();
  await finished('#decode-downloads');
  assert.equal(await page.locator('a[download]').count(), 0);
  assert.match(await page.locator('#message-list').innerText(), /many\.txt[^]*Cancelled: what it made is not offered either\./);
  await page.getByLabel('Files to decode').setInputFiles([]);
});

test('a chosen file gone before Decode is said to be unreadable', async () => {
  await page.goto(`${server.origin}/`);
  const path = fixture('gone.txt', nativeEncode({ name: 'g.bin', bytes: Buffer.from('g') }).stdout);
  await page.getByLabel('Files to decode').setInputFiles(path);
  rmSync(path);
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await finished('#decode-downloads');
  const said = await page.locator('#message-list').innerText();
  assert.match(said, /gone\.txt\s+Not decoded: the file could not be read/);
  assert.doesNotMatch(said, /network/i);
  await page.getByLabel('Files to decode').setInputFiles([]);
});

test('says before it starts that a section is larger than a download may be', async () => {
  const limited = await browser.context.newPage();
  await limited.addInitScript(() => {
    delete globalThis.showSaveFilePicker;
    Object.defineProperty(File.prototype, 'size', { get: () => 600e6 });
  });
  await limited.goto(`${server.origin}/`);
  await limited.getByLabel('Files to encode').setInputFiles(fixture('huge.bin', 'small, said to be 600 MB'));
  await limited.locator('#message-list > li').first().waitFor();
  assert.match(await limited.locator('#message-list').innerText(), /Not encoded: its section, 840,000,030 bytes, is more/);
  assert.equal(await limited.getByRole('progressbar').count(), 0);
  await limited.close();
});

test('a result larger than a download may be is saved to a file the user picks', async () => {
  const saving = await browser.context.newPage();
  await saving.addInitScript(() => {
    // Every Blob on the page says it is 600 MB, and every result comes as
    // a Blob (the worker sends small ones as arrays); the picker hands over
    // a file that keeps what is written to it.
    Object.defineProperty(Blob.prototype, 'size', { get: () => 600e6 });
    const PageWorker = Worker;
    globalThis.Worker = class extends PageWorker {
      addEventListener(type, listener) {
        super.addEventListener(type, (e) => {
          for (const f of e.data?.files ?? []) f.data &&= new Blob([f.data]);
          listener(e);
        });
      }
    };
    globalThis.showSaveFilePicker = async ({ suggestedName }) => ({
      name: suggestedName,
      createWritable: async () =>
        new WritableStream({ write: (piece) => (globalThis.saved ??= []).push(...piece) }),
    });
  });
  await saving.goto(`${server.origin}/`);
  const bytes = Buffer.from('saved, not downloaded');
  await saving.getByLabel('Files to encode').setInputFiles(fixture('kept.bin', bytes));
  await saving.getByRole('button', { name: 'Save kept.bin.zef to a file…' }).click();
  await saving.getByText('Saved as kept.bin.zef.').waitFor();
  const saved = Buffer.from(await saving.evaluate(() => globalThis.saved));
  assert.ok(saved.equals(nativeEncode({ name: 'kept.bin', bytes }).stdout));
  assert.equal(await saving.locator('a[download]').count(), 0);
  await saving.close();
});

test('refuses a hostile name, masks it and offers no download', async () => {
  await page.getByLabel('Files to decode').setInputFiles([]);
  await page.getByLabel('Text to decode').fill('begin 644 ../\u001b[8mevil\n#86)C\n`\nend\n');
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await finished('#decode-downloads');
  assert.match(await page.locator('#message-list').innerText(), /1 section found/);
  assert.deepEqual(await messages(), [
    { input: 'Pasted text', said: '../?[8mevil: Name leads outside the current directory\n' },
  ]);
  assert.equal(await page.locator('#decode-downloads a').count(), 0);

  // A name whose bidirectional control would reorder the text around it
  // is refused, and shown masked, as in the programs' messages.
  await page.getByLabel('Text to decode').fill('begin 644 report\u202etxt.exe\n#86)C\n`\nend\n');
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  await finished('#decode-downloads');
  assert.deepEqual(await messages(), [{ input: 'Pasted text', said: 'report?txt.exe: Name holds control characters\n' }]);
  assert.equal(await page.locator('#decode-downloads a').count(), 0);
  assert.match(await page.locator('#decode-downloads').innerText(), /report\?txt\.exe/);

  // A page writes into no folder: a name with a directory part is offered
  // under its last part.
  await page.getByLabel('Text to decode').fill('begin 644 docs/readme.txt\n#86)C\n`\nend\n');
  await page.getByRole('button', { name: 'Decode', exact: true }).click();
  const got = await download(page.getByRole('link', { name: 'Download docs/readme.txt', exact: true }));
  assert.equal(got.name, 'readme.txt');
  assert.equal(got.bytes.toString(), 'abc');
});

test('every control is reached with the keyboard alone', async () => {
  await page.goto(`${server.origin}/`);
  const reached = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    reached.push(
      await page.evaluate(() => {
        const e = document.activeElement;
        return e.labels?.[0]?.textContent ?? e.textContent;
      }),
    );
  }
  for (const name of ['Files to encode', 'Encoded text', 'Copy', 'Text to decode', 'Files to decode', 'Decode'])
    assert.ok(reached.includes(name), `${name} not reached: ${reached}`);
});

test('reads at 320 pixels wide and in a dark colour scheme', async () => {
  await page.setViewportSize({ width: 320, height: 640 });
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.goto(`${server.origin}/`);
  assert.ok((await page.evaluate(() => document.documentElement.scrollWidth)) <= 320);
  const [fg, bg] = await page.evaluate(() => {
    const s = getComputedStyle(document.body);
    return [s.color, s.backgroundColor];
  });
  const light = (rgb) => rgb.match(/\d+/g).slice(0, 3).reduce((a, b) => a + Number(b), 0) / 3;
  assert.ok(light(bg) < 64 && light(fg) > 192, `${fg} on ${bg}`);
  assert.match(await page.locator('body').innerText(), /nothing you choose or paste leaves it/);
  await page.emulateMedia({ colorScheme: 'light' });
});

test('works opened straight from disk', async () => {
  const local = await browser.context.newPage();
  await local.goto(pathToFileURL(join(webDir, 'index.html')).href);
  const c = encodeCases[1];
  await local.getByLabel('Files to encode').setInputFiles(join(work, c.name));
  await local.getByRole('link', { name: `Download ${c.name}.zef` }).waitFor();
  assert.equal(
    await local.getByLabel('Encoded text').inputValue(),
    text(nativeEncode(c).stdout).replaceAll('\r\n', '\n'),
  );
  await local.close();
});

// The pictures for docs/: a mail pasted, a cut file and a hostile one
// decoded, and two files encoded, at 320 and 1280 pixels wide, light and
// dark, as ZEF_SCREENSHOTS/page-WIDTH-SCHEME.png.
test('screenshots after a decode', { skip: !process.env.ZEF_SCREENSHOTS }, async () => {
  const pick = (what) => decodeCases.find((c) => c.what === what);
  const files = [['report.zef', 'cut section'], ['hostile.zef', 'name outside']].map(([name, what]) =>
    fixture(name, latin1(pick(what).text)),
  );
  const encoded = [fixture('holiday photo.jpg', Buffer.alloc(3000, 1)), fixture('notes.txt', 'notes\n')];
  for (const width of [320, 1280]) {
    for (const colorScheme of ['light', 'dark']) {
      await page.setViewportSize({ width, height: 900 });
      await page.emulateMedia({ colorScheme });
      await page.goto(`${server.origin}/`);
      await page.getByLabel('Files to encode').setInputFiles(encoded);
      await finished('#encode-downloads');
      await page.getByLabel('Text to decode').fill(pick('mail headers around it').text);
      await page.getByLabel('Files to decode').setInputFiles(files);
      await page.getByRole('button', { name: 'Decode', exact: true }).click();
      await finished('#decode-downloads');
      const path = join(process.env.ZEF_SCREENSHOTS, `page-${width}-${colorScheme}.png`);
      await page.screenshot({ path, fullPage: true });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
});

test('says so when the browser cannot run the work', async () => {
  const lacks = {
    // No workers at all: the page cannot start its work.
    Worker: [() => delete globalThis.Worker, /The page failed.*Worker/s],
    // No WebAssembly in the worker, which starts from a script Blob.
    WebAssembly: [
      () => {
        const PageBlob = Blob;
        globalThis.Blob = class extends PageBlob {
          constructor(parts, options) {
            const script = options?.type === 'text/javascript';
            super(script ? ['delete self.WebAssembly;\n', ...parts] : parts, options);
          }
        };
      },
      /Not encoded: .*WebAssembly/s,
    ],
  };
  for (const [what, [remove, said]] of Object.entries(lacks)) {
    const bare = await browser.context.newPage();
    await bare.addInitScript(remove);
    await bare.goto(`${server.origin}/`);
    await bare.getByLabel('Files to encode').setInputFiles(join(work, encodeCases[1].name));
    await bare.locator('#message-list > li').first().waitFor();
    assert.match(await bare.locator('#message-list').innerText(), said, what);
    await bare.close();
  }
});

test('its policy lets nothing be fetched from anywhere', async () => {
  await page.goto(`${server.origin}/`);
  const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute('content');
  assert.match(policy, /^default-src 'none';/);
  assert.doesNotMatch(policy, /unsafe-inline|https?:|\*/);
  const outcome = await page.evaluate(async () => {
    const refused = new Promise((done) => document.addEventListener('securitypolicyviolation', done));
    try {
      await fetch(`${location.origin}/index.html`);
      return 'fetched';
    } catch {
      return (await refused).effectiveDirective;
    }
  });
  assert.equal(outcome, 'connect-src');
});

test('no request left the page', () => {
  const own = requests.filter((url) => url.startsWith(`${server.origin}/`) || url.startsWith('file://'));
  const blobs = requests.filter((url) => url.startsWith('blob:') || url.startsWith('data:'));
  assert.deepEqual(requests.length, own.length + blobs.length, requests.join('\n'));
  assert.ok(own.length > 0);
});
