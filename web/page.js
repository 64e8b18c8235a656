// The page: the controls, one entry per chosen file or pasted text (its
// progress, Cancel, downloads) and the Messages region. The work itself is
// done off this thread by the worker that startZefWorker (defined above in
// the same script) starts: it reads each file in pieces and hands every
// result back as a Blob, so the page stays responsive and never holds a
// whole file.
const $ = (id) => document.getElementById(id);
const messageList = $('message-list');
// More text than this in all is not put into the text box: a browser slows
// down on huge text boxes, and the downloads hold the sections anyway.
const shownTextMax = 8 << 20;
// Chromium cancels the download of a blob of more than about 500 MB: a
// larger result is written to a file the user picks, where the browser can.
const downloadMax = 500e6;
const canSaveToFile = typeof showSaveFilePicker === 'function';

const sizeText = (n) => `${n.toLocaleString('en')} ${n === 1 ? 'byte' : 'bytes'}`;
const programSaid = (messages = []) => messages.map((m) => (typeof m === 'string' ? m : m.text)).join('');
const element = (tag, props = {}, ...children) => {
  const e = Object.assign(document.createElement(tag), props);
  e.append(...children);
  return e;
};
// Text for screen readers only, where the visible text leans on its place.
const unseen = (text) => element('span', { className: 'visually-hidden', textContent: text });

// One entry of the Messages region for an input, made at its first
// addition; each call of the function it returns adds what the program said
// (exactly its lines) and what the page made of it. The region is live: a
// screen reader reads each addition out.
function reporter(input) {
  let li = null;
  const add = (programText, outcome) => {
    if (!li) messageList.append((li = element('li', {}, element('strong', { textContent: input }))));
    if (programText) li.append(element('pre', { className: 'program-output', textContent: programText }));
    else li.append(' ');
    if (outcome) li.append(outcome, ' ');
    return add;
  };
  return add;
}
const report = (input, programText, outcome) => reporter(input)(programText, outcome);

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
// its id. onFile(message) gets each output, the run's onProgress(done,
// total) each report of progress; its promise `done` ends with the run's
// `end` or `error` message. cancel() stops it at once: the page takes
// nothing more from it, whatever the worker still sends.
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
      else if (m.type === 'file') onFile?.(m);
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
// its size, and the Cancel button that stops it, shown in place while the
// run goes on.
function progressFor(place, label, control, run, total) {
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
  cancel.addEventListener('click', run.cancel);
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
  return {
    cancel,
    set,
    remove() {
      // Focus on a vanishing Cancel button would be lost: it goes back to
      // the control that started the run.
      if (document.activeElement === cancel) control.focus();
      box.remove();
    },
  };
}

// ---- Results: downloads, or a file the user picks for a large one

// Empties a list of downloads, letting the browser drop their bytes.
function forgetDownloads(list) {
  for (const a of list.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(a.href);
  list.replaceChildren();
}

// Offers blob as fileName: a download link, or, past what the browser
// downloads, a button that writes it to a file the user picks.
function offer(list, blob, fileName, label) {
  const size = ` (${sizeText(blob.size)})`;
  if (blob.size <= downloadMax) {
    const href = URL.createObjectURL(blob);
    list.append(element('li', {}, element('a', { href, download: fileName, textContent: label }), size));
    return true;
  }
  if (!canSaveToFile) return false;
  const save = element('button', { type: 'button', textContent: `Save ${fileName} to a file…` });
  const note = element('span', { role: 'status' });
  save.addEventListener('click', async () => {
    try {
      const handle = await showSaveFilePicker({ suggestedName: fileName });
      note.textContent = ' Saving…';
      await blob.stream().pipeTo(await handle.createWritable());
      note.textContent = ` Saved as ${handle.name}.`;
    } catch (e) {
      note.textContent = e.name === 'AbortError' ? ' Not saved.' : ` Not saved: ${e.message}`;
    }
  });
  list.append(element('li', {}, save, size, note));
  return true;
}

const tooLarge = (what) =>
  `${what} is more than this browser can offer as a download (about 500 MB): ` +
  'use the zefpack and zefunpack programs, or a browser that can save to a file.';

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

// The chosen files are encoded one after another; Cancel stops the one
// running and drops the rest, and a new choice replaces them all.
const encoding = { queue: [], run: null, busy: false, start: 0 };

// One entry per chosen file: the name its section carries (which the user
// may change and encode again), the progress of its run, the download.
function encodeEntry(file, index) {
  const input = element('input', {
    id: `section-name-${index}`,
    value: file.name,
    spellcheck: false,
  });
  const label = element('label', { htmlFor: input.id }, 'Name in the section', unseen(` of ${file.name}`));
  const again = element('button', { type: 'button', textContent: 'Encode again' }, unseen(` ${file.name}`));
  const downloads = element('ul', { className: 'downloads' });
  const li = element(
    'li',
    { className: 'entry' },
    element('strong', { className: 'file-name', textContent: file.name }),
    ` (${sizeText(file.size)})`,
    element('p', { className: 'section-name' }, label, input, ' ', again),
    downloads,
  );
  const entry = { file, li, input, again, downloads, shown: {} };
  const encodeAgain = reporting(() => {
    messageList.replaceChildren();
    return queueEncodes([entry]);
  });
  again.addEventListener('click', encodeAgain);
  input.addEventListener('keydown', (e) => e.key === 'Enter' && !again.disabled && encodeAgain());
  return entry;
}

// Encodes one file under the name in its entry, with "_" for what a name
// may not hold.
async function encodeOne(entry) {
  const { file } = entry;
  const asked = entry.input.value;
  const name = sectionName(asked);
  forgetDownloads(entry.downloads);
  entry.shown.text = entry.shown.note = null;
  if (!name) {
    report(file.name, '', 'Not encoded: give the section a name first.');
    return;
  }
  if (name !== asked) {
    entry.input.value = name;
    report(
      file.name,
      '',
      `A name in a section may hold no blanks or control characters: encoded as ${name}. ` +
        'You may change the name under the file and encode it again.',
    );
  }
  const fileName = `${name}.zef`;
  const size = await encodedSize(name, file.size);
  if (size > downloadMax && !canSaveToFile) {
    report(file.name, '', `Not encoded: ${tooLarge(`its section, ${sizeText(size)},`)}`);
    return;
  }
  let made = null;
  const run = startRun({ type: 'encode', file, name }, { onFile: (m) => (made = m) });
  encoding.run = run;
  const progress = progressFor(entry.li, `Encoding ${file.name}`, $('encode-files'), run, file.size);
  progress.cancel.addEventListener('click', () => {
    for (const e of encoding.queue) e.again.disabled = false;
    encoding.queue = [];
  });
  const end = await run.done;
  progress.remove();
  encoding.run = null;
  if (!entry.li.isConnected) return; // a newer choice replaced it
  if (end.cancelled) {
    report(file.name, '', 'Cancelled: nothing was made.');
  } else if (end.type === 'error' || !made?.blob || end.status) {
    const why = end.message ? `: ${end.message}` : '.';
    report(file.name, programSaid(end.messages ?? made?.messages), `Not encoded${why}`);
  } else {
    // The text first: once the download is offered, the entry is done.
    const inBox = shown.reduce((n, slot) => n + (slot.text?.length ?? 0), 0);
    if (inBox + made.blob.size <= shownTextMax) entry.shown.text = await made.blob.text();
    else entry.shown.note = `(${fileName} is too large to show here: use its download link)\r\n`;
    offer(entry.downloads, made.blob, fileName, `Download ${fileName}`);
    performance.measure('zef-encode', { start: encoding.start });
    report(file.name, programSaid(end.messages), `Made ${fileName} (${sizeText(made.blob.size)}).`);
  }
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
  $('encode-downloads').setAttribute('aria-busy', 'true');
  try {
    while (encoding.queue.length) {
      const entry = encoding.queue.shift();
      try {
        await encodeOne(entry);
      } finally {
        entry.again.disabled = false;
        showEncoded();
      }
    }
  } finally {
    for (const e of encoding.queue) e.again.disabled = false;
    encoding.queue = [];
    encoding.busy = false;
    $('encode-downloads').setAttribute('aria-busy', 'false');
  }
}

function encodeFiles(fileList) {
  encoding.queue = [];
  encoding.run?.cancel();
  forgetDownloads($('encode-downloads'));
  messageList.replaceChildren();
  const entries = [...fileList].map(encodeEntry);
  shown = entries.map((e) => e.shown);
  $('encode-downloads').append(...entries.map((e) => e.li));
  showEncoded();
  return queueEncodes(entries);
}

// ---- Decode

// Decode takes the pasted text and the chosen files one after another;
// Cancel stops the one running and drops the rest, and a new Decode
// replaces them all.
const decoding = { batch: 0, run: null };

// Decodes every section of one input (pasted text or a chosen file) into
// an entry of its own; false when the run did not end on its own.
async function decodeOne(input, request, total, start) {
  const downloads = element('ul', { className: 'downloads' });
  const title = element('strong', { className: 'file-name', textContent: input });
  const li = element('li', { className: 'entry' }, title, downloads);
  $('decode-downloads').append(li);
  const say = reporter(input);
  let made = 0;
  const run = startRun(request, {
    onFile(m) {
      if (!li.isConnected) return;
      // m.shown: the name masked as in the programs' messages. Folders
      // cannot be written from a page: the file keeps its last part.
      const fileName = m.shown.slice(m.shown.lastIndexOf('/') + 1);
      const size = m.blob ? ` (${sizeText(m.blob.size)})` : '';
      if (!m.blob) say(programSaid(m.messages), 'Nothing to download.');
      else if (!offer(downloads, m.blob, fileName, `Download ${m.shown}`)) {
        say(programSaid(m.messages), `Not offered: ${tooLarge(`${m.shown}${size}`)}`);
      } else {
        made++;
        performance.measure('zef-decode', { start });
        say(programSaid(m.messages), `Made ${m.shown}${size}.`);
      }
    },
  });
  decoding.run = run;
  const progress = progressFor(li, `Decoding ${input}`, $('decode'), run, total);
  const end = await run.done;
  progress.remove();
  decoding.run = null;
  if (!li.isConnected) return false; // a newer Decode replaced it
  if (end.cancelled) {
    // What was made before Cancel is whole, but it goes too: Cancel
    // leaves nothing of the input behind.
    forgetDownloads(downloads);
    say('', made ? 'Cancelled: what it made is not offered either.' : 'Cancelled: nothing was made.');
    return false;
  }
  if (end.type === 'error') {
    say('', `Not decoded: ${end.message}`);
    return true;
  }
  const count = end.count ?? made;
  const many = (n, what) => `${n.toLocaleString('en')} ${what}${n === 1 ? '' : 's'}`;
  const summary = count ? `${many(count, 'section')} found, ${many(made, 'file')} made.` : 'Nothing to download.';
  say(programSaid(end.messages), summary);
  return true;
}

async function decodeAll() {
  const start = performance.now();
  decoding.run?.cancel();
  const batch = ++decoding.batch;
  forgetDownloads($('decode-downloads'));
  messageList.replaceChildren();
  const text = $('to-decode').value;
  const inputs = [];
  if (text) inputs.push(['Pasted text', { type: 'decode', text }, text.length]);
  for (const file of $('decode-files').files) inputs.push([file.name, { type: 'decode', file }, file.size]);
  if (!inputs.length) report('Nothing to decode', '', 'Paste text or choose files first.');
  const list = $('decode-downloads');
  list.setAttribute('aria-busy', 'true');
  for (const [input, request, total] of inputs) {
    if (decoding.batch !== batch || !(await decodeOne(input, request, total, start))) break;
  }
  if (decoding.batch === batch) list.setAttribute('aria-busy', 'false');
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

$('encode-files').addEventListener('change', reporting((e) => encodeFiles(e.target.files)));
$('decode').addEventListener('click', reporting(decodeAll));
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
