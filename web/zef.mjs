// Encodes and decodes sections in a web page or in Node.js, with the
// programs themselves: zefpack and zefunpack built for WebAssembly run on
// byte arrays, so every byte and every message is theirs.
//
//   import { encode, decode } from './zef.mjs';
//   const { section } = await encode(bytes, 'photo.jpg');
//   const { files, messages } = await decode(text);
//
// The modules are inlined below when the page is built (web/assemble.mjs):
// the page opens from disk too, where nothing may be fetched.
const wasmSimd = '@WASM_SIMD@';
const wasmScalar = '@WASM_SCALAR@';

const ZEFPACK = 0;
const ZEFUNPACK = 1;
const SHOW_NAME = 2;
// Error codes as the programs know them (Linux numbering).
const NO_SUCH_FILE = 2;
const BAD_HANDLE = 9;
const NO_MEMORY = 12;

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const compiled = new Map();
let simdUsable;

// True when the SIMD build is what runs here: the engine validates it.
export function simdAvailable() {
  simdUsable ??= WebAssembly.validate(fromBase64(wasmSimd));
  return simdUsable;
}

// The SIMD build where the engine has WebAssembly SIMD, else the scalar one;
// simd: false asks for the scalar build (tests compare the two). Each is
// compiled once; every run gets an instance of its own.
function programModule(simd) {
  const useSimd = simd !== false && simdAvailable();
  if (!compiled.has(useSimd)) {
    compiled.set(useSimd, WebAssembly.compile(fromBase64(useSimd ? wasmSimd : wasmScalar)));
  }
  return compiled.get(useSimd);
}

class ProgramExit {
  constructor(status) {
    this.status = status;
  }
}

// Collects written bytes in one buffer that doubles when full: a fresh
// array for every write would cost more than the program's own work. With
// a pass function, the bytes go there instead and are not kept.
class Sink {
  constructor(name, expected = 0, pass = null) {
    this.name = name;
    this.pass = pass;
    this.buffer = new Uint8Array(pass ? 0 : Math.max(expected, 4096));
    this.size = 0;
  }
  add(bytes) {
    if (this.pass) {
      this.pass(bytes);
      return;
    }
    if (this.size + bytes.length > this.buffer.length) {
      const larger = new Uint8Array(Math.max(2 * this.buffer.length, this.size + bytes.length));
      larger.set(this.buffer.subarray(0, this.size));
      this.buffer = larger;
    }
    this.buffer.set(bytes, this.size);
    this.size += bytes.length;
  }
  bytes() {
    return this.buffer.subarray(0, this.size);
  }
}

const utf8 = new TextDecoder();

// Runs one program on one instance of its module: args without the
// program name, input as its standard input. Returns the exit status, the
// bytes of standard output and error, the messages in the order they were
// written (standard error, and standard output unless it carries the
// data), and the files the program created, in order. expected: the size
// the data output will likely have. options.onData(bytes), if given, takes
// the data output (the section, the decoded file) piece by piece instead,
// each piece valid during the call only; it is then not kept.
async function run(program, args, input, options = {}, expected = 0) {
  const module = await programModule(options.simd);
  let memory;
  const dataOnStdout = program === ZEFPACK;
  const onData = options.onData ?? null;
  const stdout = new Sink('stdout', dataOnStdout ? expected : 0, dataOnStdout ? onData : null);
  const handles = [{ data: input, at: 0 }, stdout, new Sink('stderr')];
  const files = [];
  const messages = [];
  const cString = (ptr) => {
    const view = new Uint8Array(memory.buffer, ptr);
    return view.slice(0, view.indexOf(0));
  };
  const host = {
    open_read: () => -NO_SUCH_FILE, // the programs read standard input only
    create(ptr) {
      const nameBytes = cString(ptr);
      const file = new Sink(utf8.decode(nameBytes), expected, onData);
      file.nameBytes = nameBytes;
      files.push(file);
      handles.push(file);
      return handles.length - 1;
    },
    close: (h) => (handles[h] ? 0 : -BAD_HANDLE),
    read(h, dst, n) {
      const source = handles[h];
      if (!source || !source.data) return -BAD_HANDLE;
      const take = Math.min(n, source.data.length - source.at);
      new Uint8Array(memory.buffer, dst, take).set(source.data.subarray(source.at, source.at + take));
      source.at += take;
      return take;
    },
    write(h, src, n) {
      const sink = handles[h];
      if (!sink || !(sink instanceof Sink)) return -BAD_HANDLE;
      const bytes = new Uint8Array(memory.buffer, src, n);
      try {
        sink.add(bytes);
      } catch {
        return -NO_MEMORY; // the engine cannot hold more
      }
      if (h === 2 || (h === 1 && !dataOnStdout)) messages.push({ stream: sink.name, text: utf8.decode(bytes) });
      return n;
    },
    exit(status) {
      throw new ProgramExit(status);
    },
  };
  const instance = await WebAssembly.instantiate(module, { zef: host });
  memory = instance.exports.memory;

  const argv = program === SHOW_NAME ? args : [program === ZEFPACK ? 'zefpack' : 'zefunpack', ...args];
  const encoder = new TextEncoder();
  const area = new Uint8Array(memory.buffer, instance.exports.web_args(), instance.exports.web_args_size());
  let at = 0;
  for (const arg of argv) {
    const bytes = arg instanceof Uint8Array ? arg : encoder.encode(arg);
    if (bytes.includes(0)) throw new RangeError('a name may not hold a zero byte');
    if (at + bytes.length + 1 > area.length) throw new RangeError('name too long');
    area.set(bytes, at);
    area[at + bytes.length] = 0;
    at += bytes.length + 1;
  }
  let status;
  try {
    if (program === SHOW_NAME) instance.exports.web_show_name();
    else instance.exports.web_run(program, argv.length);
    throw new Error('the program returned without an exit status');
  } catch (e) {
    if (!(e instanceof ProgramExit)) throw e;
    status = e.status;
  }
  return {
    status,
    stdout: handles[1].bytes(),
    stderr: handles[2].bytes(),
    messages,
    files: files.map((f) => ({ name: f.name, nameBytes: f.nameBytes, bytes: f.bytes() })),
  };
}

function asBytes(data) {
  if (typeof data === 'string') return new TextEncoder().encode(data);
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new TypeError('expected bytes or a string');
}

// Encodes bytes as one section whose header names `name`, as
// `zefpack name < file` does. status 0 and section (CR LF line ends), or a
// status and messages saying why not (a name with blanks or control
// characters is refused).
export async function encode(data, name, options) {
  if (typeof name !== 'string') throw new TypeError('the name must be a string');
  const bytes = asBytes(data);
  const lines = Math.ceil(bytes.length / 45);
  const r = await run(ZEFPACK, [name], bytes, options, lines * 63 + name.length * 3 + 32);
  return { status: r.status, section: r.stdout, stderr: r.stderr, messages: r.messages };
}

// Decodes the first section of bytes or text, as `zefunpack < file` does.
// files: the file it made ({ name, nameBytes, bytes }), none when there was
// no section or its name was refused; messages: what the program said, in
// order ({ stream: 'stdout' | 'stderr', text }); status: its exit status
// (4 when the file was not made).
export function decode(data, options) {
  const bytes = asBytes(data);
  return run(ZEFUNPACK, [], bytes, options, bytes.length);
}

// A name from the data (bytes) as the programs' messages show it: control
// characters and the like masked, so that it cannot restyle or reorder the
// text around it.
export async function shownName(nameBytes, options) {
  const r = await run(SHOW_NAME, [asBytes(nameBytes)], new Uint8Array(0), options);
  return utf8.decode(r.stderr);
}
