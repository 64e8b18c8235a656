// The page's worker: encodes and decodes chosen files and pasted text off
// the page's thread, reading the input as a stream and gathering each
// large output in a Blob a few pieces at a time, so that neither is ever
// held whole in the page's memory.
//
// The page starts it with startZefWorker(): the worker runs the page's own
// inline script up to the page's part (web/assemble.mjs puts this file
// between the module and the page), so the page still opens from disk,
// where nothing may be fetched. Messages:
//
//   page -> worker
//     { type: 'encode', id, file, name, mode }   file: a File or Blob
//     { type: 'decode', id, file }  or  { type: 'decode', id, text }
//     { type: 'cancel', id }
//   worker -> page
//     { type: 'progress', id, done, total }      bytes of input read: at
//                                                each whole percent, and at
//                                                most every 100 ms between
//     { type: 'files', id, files }               the outputs found since the
//                                                last such message, each
//       { index, name, nameBytes, shown, mode, data, size, status, messages }
//                                                the section, or a section
//                                                found: data a Blob, or a
//                                                Uint8Array when small (null
//                                                and status 4 when its file
//                                                is not made); name and
//                                                shown: the name as the
//                                                messages show it, nameBytes:
//                                                as the text has it
//     { type: 'end', id, status, messages, count }  the run is over;
//                                                messages not tied to a file
//     { type: 'end', id, cancelled: true }       after a cancel: no file
//                                                for that id follows
//     { type: 'error', id, message }             the run failed
// Runs on Packer, Unpacker and shownName of zef.mjs, which the
// page's script holds before this file (web/assemble.mjs): no import.

// The page's part of the inline script starts after this statement; the
// worker runs what comes before it.
const workerPagePart = "\n'zef page" + " part';\n";

// Starts the worker from the page's inline script (a Blob URL, which the
// page's Content-Security-Policy admits as a worker and nothing else). A
// classic worker, since a page opened from disk cannot start a module
// worker from a Blob URL: the script's exports are plain declarations there.
export function startZefWorker() {
  const script = [...document.scripts].map((s) => s.textContent).find((t) => t.includes(workerPagePart));
  const source = script
    .slice(0, script.indexOf(workerPagePart))
    .replace(/^export \{[^}]*\};?$/gm, '')
    .replace(/^export /gm, '');
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  return new Worker(url, { name: 'zef' });
}

const jobProgressEvery = 100; // ms
const jobBlobPiece = 16 << 20; // bytes gathered before they go into the Blob
const jobBatchMax = 250; // outputs told in one message
const jobSlice = 64 << 10; // bytes read into the codec between two looks at the page

// An output gathered in a Blob: pieces are added to it every jobBlobPiece
// bytes, and the browser keeps a Blob's bytes out of the page's memory. An
// output that stays smaller comes as one array: a text of thousands of
// small sections makes no Blob for each.
class BlobOutput {
  constructor(type) {
    this.type = type;
    this.blob = new Blob([], { type });
    this.pieces = [];
    this.held = 0;
  }
  add(piece) {
    this.pieces.push(piece);
    this.held += piece.length;
    if (this.held >= jobBlobPiece) this.settle();
  }
  settle() {
    this.blob = new Blob([this.blob, ...this.pieces], { type: this.type });
    this.pieces = [];
    this.held = 0;
  }
  done() {
    if (this.blob.size) {
      this.settle();
      return this.blob;
    }
    const all = new Uint8Array(this.held);
    let at = 0;
    for (const piece of this.pieces) {
      all.set(piece, at);
      at += piece.length;
    }
    return all;
  }
}

class JobCancelled {}

const jobs = new Map(); // id -> { cancelled }

// Reads the input a piece at a time into take(bytes), in slices of at most
// jobSlice bytes, telling the page how far it got; stops when the run is
// cancelled. A text of many small sections takes a while per slice: the
// page sees its outputs and its progress as they come, and a cancel is
// seen between slices.
async function readJobInput(id, source, take) {
  const run = jobs.get(id);
  const total = source.size;
  const reader = source.stream().getReader();
  let done = 0;
  let toldPercent = -1;
  let toldAt = 0;
  for (;;) {
    let piece;
    try {
      piece = await reader.read();
    } catch {
      // A chosen file changed or deleted since it was chosen fails here with
      // the browser's "network error", which is not what happened.
      throw new Error('the file could not be read: it may have been changed, moved or deleted since it was chosen.');
    }
    if (run.cancelled) {
      reader.cancel().catch(() => {});
      throw new JobCancelled();
    }
    if (piece.done) break;
    for (let at = 0; at < piece.value.length; at += jobSlice) {
      if (at > 0 && run.cancelled) {
        reader.cancel().catch(() => {});
        throw new JobCancelled();
      }
      const slice = piece.value.subarray(at, at + jobSlice);
      await take(slice);
      done += slice.length;
      // Each whole percent is told, whatever the speed: a bar that has
      // moved has certainly moved; between them, bytes at most every 100 ms.
      const percent = Math.floor((done * 100) / total);
      const now = performance.now();
      if (done < total && (percent !== toldPercent || now - toldAt >= jobProgressEvery)) {
        toldPercent = percent;
        toldAt = now;
        postMessage({ type: 'progress', id, done, total });
      }
    }
  }
  postMessage({ type: 'progress', id, done, total });
}

async function encodeJob({ id, file, name, mode }) {
  // Packer.open throws zefpack's refusal of the name; no mode given is
  // zefpack's own.
  const packer = await Packer.open(name, mode, {});
  const out = new BlobOutput('text/plain');
  const add = (piece) => out.add(piece);
  await readJobInput(id, file, (bytes) => packer.write(bytes, add));
  packer.end(add);
  const data = out.done();
  const size = data.size ?? data.length;
  const section = { index: 0, name, shown: name, mode: packer.mode, data, size, status: 0, messages: [] };
  postMessage({ type: 'files', id, files: [section] });
  postMessage({ type: 'end', id, status: 0, messages: [], count: 1 });
}

async function decodeJob({ id, file, text }) {
  const files = [];
  let index = 0;
  let header;
  let out;
  const unpacker = await Unpacker.open(
    true,
    {
      header(h) {
        header = h;
        out = h.made ? new BlobOutput('application/octet-stream') : null;
      },
      data: (bytes) => out.add(bytes),
      sectionEnd(end) {
        const data = end.made ? out.done() : null;
        files.push({
          index: index++,
          name: header?.name ?? '',
          nameBytes: header?.nameBytes ?? new Uint8Array(0),
          mode: header?.mode ?? 0,
          data,
          size: data ? (data.size ?? data.length) : 0,
          status: end.status,
          messages: end.messages,
        });
        header = undefined;
        out = null;
      },
    },
    {},
  );
  // Each named as the messages show its name (masked), which is what the
  // page may show and offer; nameBytes is the name as the text has it.
  // A few hundred a message at most: the page takes each batch in one go.
  const post = async () => {
    while (files.length) {
      const batch = files.splice(0, jobBatchMax);
      const shown = await Promise.all(batch.map((m) => shownName(m.nameBytes)));
      batch.forEach((m, i) => (m.name = m.shown = shown[i]));
      postMessage({ type: 'files', id, files: batch });
    }
  };
  const source = file ?? new Blob([text ?? '']);
  await readJobInput(id, source, (bytes) => {
    unpacker.write(bytes);
    return post();
  });
  const end = unpacker.end();
  await post();
  postMessage({ type: 'end', id, status: end.status, messages: end.messages, count: end.count });
}

async function startJob(message, work) {
  const { id } = message;
  jobs.set(id, { cancelled: false });
  try {
    await work(message);
  } catch (e) {
    if (e instanceof JobCancelled) postMessage({ type: 'end', id, cancelled: true });
    else postMessage({ type: 'error', id, message: e?.message ?? String(e) });
  } finally {
    jobs.delete(id);
  }
}

if (typeof WorkerGlobalScope !== 'undefined' && self instanceof WorkerGlobalScope) {
  self.onmessage = ({ data }) => {
    if (data.type === 'cancel') {
      const run = jobs.get(data.id);
      if (run) run.cancelled = true;
    } else if (data.type === 'encode') {
      startJob(data, encodeJob);
    } else if (data.type === 'decode') {
      startJob(data, decodeJob);
    }
  };
}
