// The page: wires the controls to encode and decode (defined above it in
// the same script, from zef.mjs) and lists downloads and messages.
const $ = (id) => document.getElementById(id);
const messageList = $('message-list');
// More text than this is not put into the text box: a browser slows down
// on huge text boxes, and the download holds the section anyway.
const shownTextMax = 8 << 20;
let urls = { encode: [], decode: [] };

function downloadLink(list, kind, bytes, fileName, label) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  urls[kind].push(url);
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.textContent = label;
  const li = document.createElement('li');
  li.append(a, ` (${bytes.length.toLocaleString('en')} bytes)`);
  list.append(li);
}

function clearDownloads(kind, list) {
  urls[kind].forEach((url) => URL.revokeObjectURL(url));
  urls[kind] = [];
  list.replaceChildren();
}

// One entry of the Messages region: the input, then what the program said
// about it (exactly its lines), then what the page made of it.
function report(input, programText, outcome) {
  const li = document.createElement('li');
  const title = document.createElement('strong');
  title.textContent = input;
  li.append(title);
  if (programText) {
    const pre = document.createElement('pre');
    pre.className = 'program-output';
    pre.textContent = programText;
    li.append(pre);
  } else {
    li.append(' ');
  }
  if (outcome) li.append(outcome);
  messageList.append(li);
}

const said = (r) => r.messages.map((m) => m.text).join('');

// Each run leaves a performance measure (zef-encode, zef-decode) from the
// choice of the files to the last download link.
async function encodeFiles(fileList) {
  const start = performance.now();
  $('copy-status').textContent = '';
  clearDownloads('encode', $('encode-downloads'));
  messageList.replaceChildren();
  const shown = [];
  let shownSize = 0;
  for (const file of fileList) {
    const r = await encode(new Uint8Array(await file.arrayBuffer()), file.name);
    if (r.status !== 0) {
      report(file.name, said(r), 'Not encoded.');
      continue;
    }
    if (shownSize + r.section.length <= shownTextMax) {
      shown.push(new TextDecoder().decode(r.section));
      shownSize += r.section.length;
    } else {
      shown.push(`(${file.name}.zef is too large to show here: use its download link)\r\n`);
    }
    downloadLink($('encode-downloads'), 'encode', r.section, `${file.name}.zef`, `Download ${file.name}.zef`);
  }
  $('encoded').value = shown.join('');
  performance.measure('zef-encode', { start });
}

async function decodeOne(input, bytes) {
  const r = await decode(bytes);
  const made = r.files[0];
  if (!made) {
    report(input, said(r), 'Nothing to download.');
    return;
  }
  const name = await shownName(made.nameBytes);
  // Folders cannot be written from a page: the file keeps its last part.
  const fileName = name.slice(name.lastIndexOf('/') + 1);
  downloadLink($('decode-downloads'), 'decode', made.bytes, fileName, `Download ${name}`);
  report(input, said(r), `Made ${name}.`);
}

async function decodeAll() {
  const start = performance.now();
  clearDownloads('decode', $('decode-downloads'));
  messageList.replaceChildren();
  const text = $('to-decode').value;
  if (text) await decodeOne('Pasted text', text);
  for (const file of $('decode-files').files) {
    await decodeOne(file.name, new Uint8Array(await file.arrayBuffer()));
  }
  if (!text && !$('decode-files').files.length) report('Nothing to decode', '', 'Paste text or choose files first.');
  performance.measure('zef-decode', { start });
}

// A failure of the page itself (too little memory for a huge file, an
// engine without WebAssembly) is said in Messages, not lost in the console.
const reporting = (work) => (...args) =>
  work(...args).catch((e) => report('The page failed', '', `${e.name}: ${e.message}`));
$('encode-files').addEventListener('change', reporting((e) => encodeFiles(e.target.files)));
$('decode').addEventListener('click', reporting(decodeAll));
$('copy').addEventListener('click', async () => {
  const box = $('encoded');
  try {
    await navigator.clipboard.writeText(box.value);
    $('copy-status').textContent = 'Copied.';
  } catch {
    box.select(); // no clipboard access: selected for Ctrl-C instead
    $('copy-status').textContent = 'Selected: press Ctrl-C to copy.';
  }
});
document.body.dataset.ready = 'true';
