// The page: two sides, Encode and Decode, each with a drop zone, a summary
// of its run and one row per result, and the Messages region, which keeps
// what the programs said, an item per input and per section. The work
// itself is done off this thread by the worker that startZefWorker
// (defined above in the same script) starts: it reads each input in pieces
// and hands the results back in batches, so the page stays responsive and
// never holds a large file whole.
const $ = (id) => document.getElementById(id);
const messageList = $('message-list');
// More text than this in all is not put into the text box: a browser slows
// down on huge text boxes, and the downloads hold the sections anyway.
const shownTextMax = 8 << 20;
// Chromium cancels the download of a blob of more than about 500 MB: a
// larger result is written to a file the user picks, where the browser can.
const downloadMax = 500e6;
const canSaveToFile = typeof showSaveFilePicker === 'function';
// Rows and message items drawn at first, and per "Show more": a text of
// thousands of sections stays quick to lay out and to read.
const drawnAtFirst = 100;
const drawnMore = 1000;

// One formatter for every count: toLocaleString makes one per call, which
// thousands of sections feel.
const numbers = new Intl.NumberFormat('en');
const number = (n) => numbers.format(n);
const sizeText = (n) => `${number(n)} ${n === 1 ? 'byte' : 'bytes'}`;
const many = (n, what) => `${number(n)} ${what}${n === 1 ? '' : 's'}`;
const programSaid = (messages = []) => messages.map((m) => (typeof m === 'string' ? m : m.text)).join('');
const element = (tag, props = {}, ...children) => {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
};
// Text for screen readers only, where the visible text leans on its place.
const unseen = (text) => element('span', { className: 'visually-hidden', textContent: text });

// ---- Lists drawn in part

// A list that draws its first items at once and the rest when asked: items
// are kept as data, and draw(item) makes an item's element when it is due.
function cappedList(list, draw, what) {
  const items = [];
  let drawn = 0;
  const more = element('button', { type: 'button', className: 'more' });
  const moreItem = element('li', {}, more);
  // The button's text is set once per turn of the event loop, not per item.
  let updating = false;
  const update = () => {
    if (updating) return;
    updating = true;
    queueMicrotask(() => {
      updating = false;
      const left = items.length - drawn;
      if (left <= 0) return moreItem.remove();
      more.textContent = `Show ${number(Math.min(left, drawnMore))} more of ${many(left, what)}`;
      if (!moreItem.isConnected) list.append(moreItem);
    });
  };
  const drawUpTo = (n) => {
    const fragment = document.createDocumentFragment();
    for (; drawn < Math.min(n, items.length); drawn++) fragment.append(draw(items[drawn]));
    moreItem.before(fragment);
    if (!moreItem.isConnected) list.append(fragment);
    update();
  };
  more.addEventListener('click', () => drawUpTo(drawn + drawnMore));
  return {
    items,
    add(item) {
      items.push(item);
      if (drawn < drawnAtFirst) drawUpTo(drawnAtFirst);
      else update();
    },
  };
}

// ---- Messages: one item per input, holding what the programs said and
// what the page made of it, with an item of its own per section.

function reporter(input) {
  let li = null;
  let sections = null;
  const entry = () => {
    if (!li) messageList.append((li = element('li', {}, element('strong', { textContent: input }))));
    return li;
  };
  const said = (programText, outcome) => [
    programText ? element('pre', { className: 'program-output', textContent: programText }) : ' ',
    outcome ? `${outcome} ` : '',
  ];
  return {
    // What was said of the input as a whole.
    add(programText, outcome) {
      entry().append(...said(programText, outcome));
    },
    // What was said of one section.
    section(programText, outcome) {
      if (!sections) {
        const ol = element('ol', { className: 'sections' });
        entry().append(ol);
        sections = cappedList(ol, (item) => element('li', {}, ...said(...item)), 'section');
      }
      sections.add([programText, outcome]);
    },
  };
}
const report = (input, programText, outcome) => reporter(input).add(programText, outcome);

// ---- The worker and its runs

let worker = null;
let lastId = 0;
const runs = new Map(); // id -> { onMessage, finish }

function theWorker() {
  if (worker) return worker;
  worker = startZefWorker();
  worker.addEventListener('message', (e) => runs.get(e.data.id)?.onMessage(e.data));
  // A worker that failed (no WebAssembly, out of memory) takes its runs
  // with it; the next run starts a fresh one.
  const failed = (message) => {
    worker.terminate();
    worker = null;
    for (const [id, r] of runs) r.finish({ type: 'error', id, message });
  };
  worker.addEventListener('error', (e) => failed(e.message || 'the worker stopped'));
  worker.addEventListener('messageerror', () => failed('a message from the worker was lost'));
  return worker;
}

// Starts a run: request is the protocol's encode or decode message without
// its id. onFile(file) gets each output, the run's onProgress(done, total)
// each report of progress; its promise `done` ends with the run's `end` or
// `error` message. cancel() stops it at once: the page takes nothing more
// from it, whatever the worker still sends.
function startRun(request, { onFile }) {
  const id = ++lastId;
  let finish;
  const done = new Promise((resolve) => {
    finish = (message) => {
      if (!runs.has(id)) return;
      runs.delete(id);
      resolve(message);
    };
  });
  runs.set(id, {
    finish,
    onMessage(m) {
      if (m.type === 'progress') handle.onProgress?.(m.done, m.total);
      else if (m.type === 'files') for (const f of m.files) runs.has(id) && onFile?.(f);
      else if (m.type === 'end' || m.type === 'error') finish(m);
    },
  });
  theWorker().postMessage({ ...request, id });
  const handle = {
    id,
    done,
    onProgress: null,
    cancel() {
      if (!runs.has(id)) return;
      worker?.postMessage({ type: 'cancel', id });
      finish({ type: 'end', id, cancelled: true });
    },
  };
  return handle;
}

// ---- Progress and Cancel

let progressCount = 0;

// The progress bar of one run, named after its input and starting from
// its size, and the Cancel button that stops the side's whole run, shown
// in place while the run goes on.
function progressFor(place, label, control, run, total, cancelAll) {
  const fill = element('span', { className: 'fill' });
  const bar = element('div', { className: 'progress' }, fill);
  bar.setAttribute('role', 'progressbar');
  bar.setAttribute('aria-label', label);
  bar.setAttribute('aria-valuemin', '0');
  bar.setAttribute('aria-valuemax', '100');
  bar.id = `progress-${++progressCount}`;
  // Named "Cancel" alone; what it cancels is its description, the bar's name.
  const cancel = element('button', { type: 'button', textContent: 'Cancel' });
  cancel.setAttribute('aria-describedby', bar.id);
  cancel.addEventListener('click', cancelAll);
  const box = element('div', { className: 'working' }, bar, ' ', cancel);
  place.append(box);
  const set = (done, total) => {
    const percent = total > 0 ? Math.floor((done / total) * 100) : 0;
    bar.setAttribute('aria-valuenow', String(percent));
    bar.setAttribute('aria-valuetext', `${percent}% (${sizeText(done)} of ${sizeText(total)})`);
    fill.style.width = `${percent}%`;
  };
  set(0, total);
  run.onProgress = set;
  return () => {
    // Focus on a vanishing Cancel button would be lost: it goes back to
    // the control that started the run.
    if (document.activeElement === cancel) control.focus();
    box.remove();
  };
}

// ---- Results: downloads, or a file the user picks for a large one

// A result's bytes come as a Blob or, when small, as an array; a Blob is
// made only when the result is downloaded or zipped.
const blobOf = (data) => (data instanceof Blob ? data : new Blob([data]));
const sizeOf = (data) => (data instanceof Blob ? data.size : data.length);

// A download link gets its object URL only when it is pointed at, focused
// or clicked: a text of 20,000 sections makes none that is not asked for.
const pendingLinks = new WeakMap(); // link -> data
function lazyLink(data, fileName, text) {
  const a = element('a', { href: '#', download: fileName, textContent: text });
  pendingLinks.set(a, data);
  return a;
}
function linkUrl(e) {
  const a = e.target.closest?.('a[download]');
  if (!a || !pendingLinks.has(a)) return;
  a.href = URL.createObjectURL(blobOf(pendingLinks.get(a)));
  pendingLinks.delete(a);
}
for (const type of ['pointerover', 'focusin', 'click']) document.addEventListener(type, linkUrl, true);

// Empties a list of results, letting the browser drop their bytes.
function forgetDownloads(list) {
  for (const a of list.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(a.href);
  list.replaceChildren();
}

// Writes blob to a file the user picks; says how it went in note.
async function saveToFile(blob, fileName, note) {
  try {
    const handle = await showSaveFilePicker({ suggestedName: fileName });
    note.textContent = ' Saving…';
    await blob.stream().pipeTo(await handle.createWritable());
    note.textContent = ` Saved as ${handle.name}.`;
  } catch (e) {
    note.textContent = e.name === 'AbortError' ? ' Not saved.' : ` Not saved: ${e.message}`;
  }
}

// What offers data as fileName: a download link, or past what the browser
// downloads, a button that writes it to a file the user picks; null when
// neither can (see tooLarge).
function offerOf(data, fileName, label) {
  if (sizeOf(data) <= downloadMax) return [lazyLink(data, fileName, label)];
  if (!canSaveToFile) return null;
  const save = element('button', { type: 'button', textContent: `Save ${fileName} to a file…` });
  const note = element('span', { role: 'status' });
  save.addEventListener('click', () => saveToFile(blobOf(data), fileName, note));
  return [save, note];
}

const tooLarge = (what) =>
  `${what} is more than this browser can offer as a download (about 500 MB): ` +
  'use the zefpack and zefunpack programs, or a browser that can save to a file.';

// "Download all": the results as one .zip (client-zip, stored as they
// are), byte for byte the files one by one. Names met twice get " (2)"
// and so on before their extension, so that no file of the zip hides
// another.
function zipNames(names) {
  const seen = new Map();
  return names.map((name) => {
    const n = (seen.get(name) ?? 0) + 1;
    seen.set(name, n);
    if (n === 1) return name;
    const dot = name.lastIndexOf('.');
    return dot > 0 ? `${name.slice(0, dot)} (${n})${name.slice(dot)}` : `${name} (${n})`;
  });
}
async function downloadAll(results, zipName, note) {
  const names = zipNames(results.map((r) => r.fileName));
  const files = results.map((r, i) => ({ name: names[i], input: blobOf(r.data), size: sizeOf(r.data) }));
  note.textContent = ' Making the zip…';
  const zip = await clientZip.downloadZip(files).blob();
  note.textContent = '';
  if (zip.size > downloadMax) {
    if (canSaveToFile) await saveToFile(zip, zipName, note);
    else note.textContent = ` ${tooLarge(`The zip, ${sizeText(zip.size)},`)}`;
    return;
  }
  const a = element('a', { href: URL.createObjectURL(zip), download: zipName });
  zipUrls.push(a.href);
  a.click();
}
// The zips' URLs live until their side runs again.
const zipUrls = [];

// The side's actions after a run: "Download all" when it made more than
// one file, and what else is given.
function sideActions(place, results, zipName, ...others) {
  for (const url of zipUrls.splice(0)) URL.revokeObjectURL(url);
  place.replaceChildren(...others);
  if (results.length < 2) return;
  const note = element('span', { role: 'status' });
  const all = element('button', { type: 'button', textContent: 'Download all' }, unseen(` ${many(results.length, 'file')} as ${zipName}`));
  all.addEventListener('click', () => downloadAll(results, zipName, note));
  place.append(all, note);
}

// ---- Encode

// A name on a header line may hold no blank and no control character: the
// page puts "_" in their place, says so, and the user may change it.
const sectionName = (fileName) => fileName.replace(/[\x00-\x20\x7f]/g, '_');

// What the Encoded text box shows: the sections' text, then a note for
// each section too large to show. Copy takes the sections' text only.
let shown = [];
function showEncoded() {
  const text = shown.map((s) => s.text ?? '').join('');
  $('encoded').value = text + shown.map((s) => s.note ?? '').join('');
}

// The chosen files are encoded one after another. Cancel stops the whole
// run: the file at work and every file waiting say they were not encoded,
// and "Encode the rest" takes them up again. A new choice replaces them all.
// choice counts the choices, pending those whose names are being masked.
const encoding = { entries: [], queue: [], run: null, busy: false, cancelled: false, start: 0, choice: 0, pending: 0 };

// One entry per chosen file: the name its section will carry (which the
// user may change and encode again), the progress of its run, its result.
// title: the file's name as the programs' messages show it (masked).
function encodeEntry(file, title, index) {
  const input = element('input', { id: `section-name-${index}`, value: file.name, spellcheck: false });
  const label = element('label', { htmlFor: input.id }, 'Name in the section', unseen(` of ${title}`));
  const again = element('button', { type: 'button', textContent: 'Encode again' }, unseen(` ${title}`));
  const downloads = element('ul', { className: 'downloads' });
  const li = element(
    'li',
    { className: 'entry' },
    element('strong', { className: 'file-name', textContent: title }),
    ` (${sizeText(file.size)})`,
    element('p', { className: 'section-name' }, label, input, ' ', again),
    downloads,
  );
  const entry = { file, title, li, input, again, downloads, shown: {}, made: null };
  const encodeAgain = reporting(() => {
    messageList.replaceChildren();
    return queueEncodes([entry]);
  });
  again.addEventListener('click', encodeAgain);
  input.addEventListener('keydown', (e) => e.key === 'Enter' && !again.disabled && encodeAgain());
  return entry;
}

// The entry's outcome, in its row and in Messages.
function entrySays(entry, programText, outcome, bad = false) {
  reporter(entry.title).add(programText, outcome);
  const said = `${programText}${outcome}`;
  entry.downloads.append(element('li', { className: bad ? 'bad' : '' }, element('span', { className: 'said', textContent: said })));
}

// Encodes one file under the name in its entry, with "_" for what a name
// may not hold.
async function encodeOne(entry) {
  const { file, title } = entry;
  const asked = entry.input.value;
  const name = sectionName(asked);
  forgetDownloads(entry.downloads);
  entry.shown.text = entry.shown.note = null;
  entry.made = null;
  if (!name) {
    entrySays(entry, '', 'Not encoded: give the section a name first.', true);
    return;
  }
  if (name !== asked) {
    entry.input.value = name;
    report(
      title,
      '',
      `A name in a section may hold no blanks or control characters: encoded as ${name}. ` +
        'You may change the name under the file and encode it again.',
    );
  }
  // The library's own refusal, said before anything is read.
  const problem = await nameProblem(name);
  if (problem) {
    const shownAs = await shownName(new TextEncoder().encode(name));
    entrySays(entry, `${problem}\n`, `Not encoded: give the section another name than ${shownAs} below, and Encode again.`, true);
    return;
  }
  const fileName = `${name}.zef`;
  const size = await encodedSize(name, file.size);
  if (size > downloadMax && !canSaveToFile) {
    entrySays(entry, '', `Not encoded: ${tooLarge(`its section, ${sizeText(size)},`)}`, true);
    return;
  }
  let made = null;
  const run = startRun({ type: 'encode', file, name }, { onFile: (m) => (made = m) });
  encoding.run = run;
  const removeProgress = progressFor(entry.li, `Encoding ${title}`, $('encode-files'), run, file.size, cancelEncodes);
  const end = await run.done;
  removeProgress();
  encoding.run = null;
  if (!entry.li.isConnected) return; // a newer choice replaced it
  if (end.cancelled) {
    entrySays(entry, '', 'Cancelled: nothing was made.', true);
  } else if (end.type === 'error' || !made?.data || end.status) {
    const why = end.message ? `: ${end.message}` : '.';
    entrySays(entry, programSaid(end.messages ?? made?.messages), `Not encoded${why}`, true);
  } else {
    // The text first: once the download is offered, the entry is done.
    const bytes = sizeOf(made.data);
    const inBox = shown.reduce((n, slot) => n + (slot.text?.length ?? 0), 0);
    if (inBox + bytes <= shownTextMax) entry.shown.text = await blobOf(made.data).text();
    else {
      const use = bytes <= downloadMax ? 'its download link' : 'its Save button';
      entry.shown.note = `(${fileName} is too large to show here: use ${use})\r\n`;
    }
    entry.made = { fileName, data: made.data };
    entry.downloads.append(element('li', {}, ...offerOf(made.data, fileName, `Download ${fileName}`), ` (${sizeText(bytes)})`));
    performance.measure('zef-encode', { start: encoding.start });
    report(title, programSaid(end.messages), `Made ${fileName} (${sizeText(bytes)}).`);
  }
}

function cancelEncodes() {
  encoding.cancelled = true;
  encoding.run?.cancel();
}

async function queueEncodes(entries) {
  encoding.start = performance.now();
  $('copy-status').textContent = '';
  for (const entry of entries) {
    entry.again.disabled = true;
    if (!encoding.queue.includes(entry)) encoding.queue.push(entry);
  }
  if (encoding.busy) return;
  encoding.busy = true;
  encoding.cancelled = false;
  const list = $('encode-downloads');
  list.setAttribute('aria-busy', 'true');
  $('encode-actions').replaceChildren();
  const count = encoding.queue.length;
  $('encode-summary').textContent = `Encoding ${many(count, 'file')}…`;
  const left = [];
  try {
    while (encoding.queue.length) {
      const entry = encoding.queue.shift();
      try {
        await encodeOne(entry);
      } finally {
        entry.again.disabled = false;
        showEncoded();
      }
      if (encoding.cancelled && entry.li.isConnected) {
        left.push(entry, ...encoding.queue.splice(0));
        break;
      }
    }
  } finally {
    for (const e of encoding.queue) e.again.disabled = false;
    encoding.queue = [];
    encoding.busy = false;
    if (!encoding.pending) list.setAttribute('aria-busy', 'false');
  }
  if (!left.length || !left[0].li.isConnected) {
    if (encoding.entries.length) encodeSummary();
    return;
  }
  // Every file the Cancel stopped says so.
  for (const entry of left.slice(1)) entrySays(entry, '', 'Not encoded: the run was cancelled.', true);
  const rest = element('button', { type: 'button', textContent: 'Encode the rest' }, unseen(` (${many(left.length, 'file')})`));
  rest.addEventListener(
    'click',
    reporting(() => queueEncodes(left.filter((e) => e.li.isConnected))),
  );
  encodeSummary(rest);
}

// Above the rows: how many files were encoded, and "Download all".
function encodeSummary(...actions) {
  const made = encoding.entries.filter((e) => e.made).map((e) => e.made);
  const all = encoding.entries.length;
  const cancelled = encoding.cancelled ? 'Cancelled: ' : '';
  $('encode-summary').textContent = `${cancelled}${number(made.length)} of ${many(all, 'file')} encoded.`;
  sideActions($('encode-actions'), made, 'encoded.zip', ...actions);
}

async function encodeFiles(fileList) {
  const list = $('encode-downloads');
  list.setAttribute('aria-busy', 'true');
  encoding.queue = [];
  encoding.run?.cancel();
  forgetDownloads(list);
  messageList.replaceChildren();
  const files = [...fileList];
  const choice = ++encoding.choice;
  // The files' names as the programs' messages show them: a name from
  // another machine may hold characters that would restyle or reorder
  // the page's text.
  encoding.pending++;
  const titles = await Promise.all(files.map((f) => shownName(new TextEncoder().encode(f.name)))).finally(
    () => encoding.pending--,
  );
  if (choice !== encoding.choice) return;
  const entries = files.map((f, i) => encodeEntry(f, titles[i], i));
  encoding.entries = entries;
  shown = entries.map((e) => e.shown);
  $('encode-downloads').append(...entries.map((e) => e.li));
  showEncoded();
  return queueEncodes(entries);
}

// ---- Decode

// Decode takes the pasted text and the chosen files one after another;
// Cancel stops the whole run, and a new Decode replaces it.
const decoding = { batch: 0, run: null, cancelled: false, results: [] };

// One row of a decoded section: its name as shown, size, download or Save,
// and what was said of it.
// Its link or Save button is made only then.
function sectionRow(r) {
  const row = element('li', {}, element('span', { className: 'name', textContent: r.shown }));
  const offer = r.offered && offerOf(r.data, r.fileName, `Download ${r.shown}`);
  if (r.data) row.append(element('span', { textContent: `(${sizeText(sizeOf(r.data))})` }), ...(offer || []));
  const said = `${r.said}${offer ? '' : r.outcome}`;
  if (said) row.append(element('span', { className: offer ? 'said' : 'said bad', textContent: said }));
  return row;
}

// Decodes every section of one input (pasted text or a chosen file) into
// an entry of its own; false when the run did not end on its own.
async function decodeOne(input, request, total, start) {
  const rows = element('ol', { className: 'rows' });
  const title = element('strong', { className: 'file-name', textContent: input });
  const li = element('li', { className: 'entry' }, title, rows);
  $('decode-downloads').append(li);
  const say = reporter(input);
  const results = cappedList(rows, sectionRow, 'section');
  const madeHere = [];
  const run = startRun(request, {
    onFile(m) {
      // m.shown: the name masked as in the programs' messages. Folders
      // cannot be written from a page: the file keeps its last part.
      const fileName = m.shown.slice(m.shown.lastIndexOf('/') + 1);
      const said = programSaid(m.messages);
      const r = { shown: m.shown, fileName, data: m.data, said, offered: false, outcome: '' };
      if (!m.data) r.outcome = 'Nothing to download.';
      else if (!(r.offered = sizeOf(m.data) <= downloadMax || canSaveToFile)) {
        r.outcome = `Not offered: ${tooLarge(`${m.shown} (${sizeText(sizeOf(m.data))})`)}`;
      } else {
        madeHere.push(r);
        r.outcome = `Made ${m.shown} (${sizeText(sizeOf(m.data))}).`;
      }
      results.add(r);
      say.section(said, r.outcome);
    },
  });
  decoding.run = run;
  const removeProgress = progressFor(li, `Decoding ${input}`, $('decode'), run, total, cancelDecodes);
  const end = await run.done;
  removeProgress();
  decoding.run = null;
  if (!li.isConnected) return false; // a newer Decode replaced it
  if (madeHere.length) performance.measure('zef-decode', { start });
  if (end.cancelled) {
    // What was made before Cancel is whole, but it goes too: Cancel
    // leaves nothing of the input behind.
    forgetDownloads(rows);
    say.add('', madeHere.length ? 'Cancelled: what it made is not offered either.' : 'Cancelled: nothing was made.');
    return false;
  }
  decoding.results.push(...madeHere);
  if (end.type === 'error') {
    say.add('', `Not decoded: ${end.message}`);
    return true;
  }
  const count = end.count ?? results.items.length;
  const summary = count
    ? `${many(count, 'section')} found, ${many(madeHere.length, 'file')} made.`
    : 'Nothing to download.';
  say.add(programSaid(end.messages), summary);
  title.after(` ${summary}`);
  return true;
}

function cancelDecodes() {
  decoding.cancelled = true;
  decoding.run?.cancel();
}

async function decodeAll() {
  const start = performance.now();
  decoding.run?.cancel();
  const batch = ++decoding.batch;
  decoding.cancelled = false;
  decoding.results = [];
  forgetDownloads($('decode-downloads'));
  messageList.replaceChildren();
  $('decode-actions').replaceChildren();
  const text = $('to-decode').value;
  const inputs = [];
  if (text) inputs.push(['Pasted text', { type: 'decode', text }, new Blob([text]).size]);
  for (const file of $('decode-files').files) inputs.push([file.name, { type: 'decode', file }, file.size]);
  const summary = $('decode-summary');
  if (!inputs.length) {
    report('Nothing to decode', '', 'Paste text or choose files first.');
    summary.textContent = 'Nothing to decode: paste text or choose files first.';
    return;
  }
  const list = $('decode-downloads');
  list.setAttribute('aria-busy', 'true');
  summary.textContent = `Decoding ${many(inputs.length, 'input')}…`;
  let ended = 0;
  for (const [input, request, total] of inputs) {
    if (decoding.batch !== batch || !(await decodeOne(input, request, total, start))) break;
    ended++;
  }
  if (decoding.batch !== batch) return;
  list.setAttribute('aria-busy', 'false');
  const made = decoding.results;
  const cancelled = decoding.cancelled ? `Cancelled after ${many(ended, 'input')} of ${inputs.length}: ` : '';
  summary.textContent = `${cancelled}${many(made.length, 'file')} made from ${many(ended, 'input')}.`;
  sideActions($('decode-actions'), made, 'decoded.zip');
}

// ---- Wiring

// A failure of the page itself (an engine without WebAssembly or workers)
// is said in Messages, not lost in the console.
function reporting(work) {
  return (...args) =>
    Promise.resolve()
      .then(() => work(...args))
      .catch((e) => report('The page failed', '', `${e.name}: ${e.message}`));
}

const decodeFiles = reporting(decodeAll);

// Files dropped on a side's zone are taken as if chosen there; dropped on
// the decode side's they are decoded at once. A file dropped anywhere else
// is not opened in place of the page.
function dropZone(zone, input, take) {
  const over = (on) => (e) => {
    if (!e.dataTransfer?.types.includes('Files')) return;
    e.preventDefault();
    zone.classList.toggle('over', on);
  };
  zone.addEventListener('dragover', over(true));
  zone.addEventListener('dragleave', over(false));
  zone.addEventListener('drop', (e) => {
    over(false)(e);
    if (!e.dataTransfer?.files.length) return;
    input.files = e.dataTransfer.files;
    take();
  });
}
for (const type of ['dragover', 'drop']) {
  document.addEventListener(type, (e) => e.dataTransfer?.types.includes('Files') && e.preventDefault());
}
dropZone($('encode-drop'), $('encode-files'), reporting(() => encodeFiles($('encode-files').files)));
dropZone($('decode-drop'), $('decode-files'), decodeFiles);

$('encode-files').addEventListener('change', reporting((e) => encodeFiles(e.target.files)));
$('decode').addEventListener('click', decodeFiles);
$('copy').addEventListener('click', async () => {
  const status = $('copy-status');
  const text = shown.map((s) => s.text ?? '').join('');
  const left = shown.filter((s) => s.note).length;
  const leftNote = !left
    ? ''
    : ` ${left === 1 ? 'One section is' : `${left} sections are`} too large to copy: use the download links.`;
  if (!text) {
    status.textContent = `Nothing to copy.${leftNote || ' Choose files to encode first.'}`;
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
    status.textContent = `Copied.${leftNote}`;
  } catch {
    // No clipboard access: the sections (first in the box) are selected
    // for Ctrl-C instead. The box holds them with LF line ends.
    const box = $('encoded');
    box.focus();
    box.setSelectionRange(0, text.replaceAll('\r\n', '\n').length);
    status.textContent = `Selected: press Ctrl-C to copy.${leftNote}`;
  }
});

document.body.dataset.ready = 'true';
