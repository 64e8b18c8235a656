// Encodes and decodes sections in a web page or in Node.js, with the
// programs themselves: zefpack and zefunpack built for WebAssembly run on
// byte arrays, so every byte and every message is theirs.
//
//   import { encode, decode } from './zef.mjs';
//   const { section } = await encode(bytes, 'photo.jpg');
//   const { files, messages } = await decode(text);
//
// The modules are inlined below, gzip-compressed, when the page is built
// (web/assemble.mjs): the page opens from disk too, where nothing may be
// fetched.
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

// A module of one function that uses WebAssembly SIMD (i8x16.splat and
// i8x16.popcnt): the engine validates it where it can run the SIMD build.
const simdProbe = Uint8Array.of(
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15,
  253, 98, 11,
);

// True when the SIMD build is what runs here.
export function simdAvailable() {
  simdUsable ??= WebAssembly.validate(simdProbe);
  return simdUsable;
}

// The builds are inlined gzip-compressed, which keeps the page small.
async function unpacked(base64) {
  const packed = new Blob([fromBase64(base64)]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(packed).arrayBuffer();
}

// The SIMD build where the engine has WebAssembly SIMD, else the scalar one;
// simd: false asks for the scalar build (tests compare the two). Each is
// compiled once; its instances serve the runs (takeInstance) and the
// streams.
function programModule(simd) {
  const useSimd = simd !== false && simdAvailable();
  if (!compiled.has(useSimd)) {
    const base64 = useSimd ? wasmSimd : wasmScalar;
    compiled.set(useSimd, unpacked(base64).then((bytes) => WebAssembly.compile(bytes)));
  }
  return compiled.get(useSimd);
}

// A copy of bytes the receiver may keep, as a plain Uint8Array of its own.
// In Node.js its memory is not cleared before the bytes are written over it
// (Buffer.allocUnsafeSlow, which shares it with nothing): output copied out
// of the module takes half the time a fresh, cleared array takes.
const copyOf =
  typeof Buffer === 'function' && typeof Buffer.allocUnsafeSlow === 'function'
    ? (bytes) => {
        const copy = new Uint8Array(Buffer.allocUnsafeSlow(bytes.length).buffer, 0, bytes.length);
        copy.set(bytes);
        return copy;
      }
    : (bytes) => bytes.slice();

class ProgramExit {
  constructor(status) {
    this.status = status;
  }
}

// Collects written bytes in one buffer that doubles when full: a fresh
// array for every write would cost more than the program's own work. With
// a pass function, the bytes go there instead, each piece a copy of its
// own that the receiver may keep, and are not kept here.
class Sink {
  constructor(name, expected = 0, pass = null) {
    this.name = name;
    this.pass = pass;
    this.buffer = new Uint8Array(pass ? 0 : expected || 256);
    this.size = 0;
  }
  add(bytes) {
    if (this.pass) {
      this.pass(copyOf(bytes));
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

// How the system the decoded files go to reads a name: the library's rule
// sets (zef.h). Unless a call names one, the host's: Windows' where Node.js
// runs on Windows or the browser says it does, POSIX's elsewhere.
const ruleSets = { posix: 1, dos: 2, windows: 3 };

function hostRules() {
  if (typeof process !== 'undefined' && typeof process.platform === 'string') {
    return process.platform === 'win32' ? 'windows' : 'posix';
  }
  const nav = globalThis.navigator;
  const platform = nav?.userAgentData?.platform ?? nav?.platform ?? '';
  return /^win/i.test(platform) ? 'windows' : 'posix';
}

function ruleSet(options) {
  const rules = options?.rules ?? hostRules();
  if (!Object.prototype.hasOwnProperty.call(ruleSets, rules)) {
    throw new RangeError("rules must be 'posix', 'dos' or 'windows'");
  }
  return ruleSets[rules];
}

// The programs run on a few instances of each build, one run after another:
// a run takes an idle instance, or makes one while there are fewer than
// poolMax, or waits for one. A run is synchronous once it has its instance,
// so a few serve any number of calls at once, and memory stays that of a
// few instances however many calls wait.
const poolMax = 2;
const pools = new Map(); // build (true: SIMD) -> { idle, count, waiting }

// The instance's imports call the run it serves (slot.io).
function programHost(slot) {
  return {
    open_read: (ptr) => slot.io.open_read(ptr),
    create: (ptr) => slot.io.create(ptr),
    close: (h) => slot.io.close(h),
    read: (h, dst, n) => slot.io.read(h, dst, n),
    write: (h, src, n) => slot.io.write(h, src, n),
    exit(status) {
      throw new ProgramExit(status);
    },
  };
}

async function takeInstance(simd) {
  const useSimd = simd !== false && simdAvailable();
  let pool = pools.get(useSimd);
  if (!pool) pools.set(useSimd, (pool = { simd: useSimd, idle: [], count: 0, waiting: [] }));
  if (pool.idle.length) return pool.idle.pop();
  if (pool.count >= poolMax) return new Promise((ok, fail) => pool.waiting.push({ ok, fail }));
  return newInstance(pool);
}

async function newInstance(pool) {
  pool.count++;
  try {
    const module = await programModule(pool.simd);
    const slot = { pool, io: null };
    slot.instance = await WebAssembly.instantiate(module, { zef: programHost(slot) });
    slot.stackTop = slot.instance.exports.__stack_pointer.value;
    return slot;
  } catch (e) {
    pool.count--;
    throw e;
  }
}

// Hands the instance to the next waiting run, or keeps it idle. One whose
// run did not end as the program ends (a trap, an error of the engine) is
// dropped, and a waiting run gets a new one.
function giveBack(slot, usable) {
  const { pool } = slot;
  slot.io = null;
  const next = pool.waiting.shift();
  if (!usable) {
    pool.count--;
    if (next) newInstance(pool).then(next.ok, next.fail);
  } else if (next) {
    next.ok(slot);
  } else {
    pool.idle.push(slot);
  }
}

// WebAssembly instances the runs of encode, decode, decodeSections,
// nameProblem, encodedSize and shownName hold now, of both builds: for tests
// and diagnostics.
export function instanceCount() {
  let n = 0;
  for (const pool of pools.values()) n += pool.count;
  return n;
}

// An argument as the bytes of a C string: a zero byte, which would end it
// early, goes in as 0x01, a control character too, so that the program
// refuses or masks it as it would the zero.
function cBytes(arg) {
  const bytes = arg instanceof Uint8Array ? arg : new TextEncoder().encode(arg);
  return bytes.includes(0) ? bytes.map((b) => b || 1) : bytes;
}

// Writes the arguments into the instance's argument area, each ending in a
// zero byte. When they do not fit, the longest goes in as much of it as
// fits: the area holds more than the longest name, so the programs refuse
// such a name as too long.
function putArgs(exports, argv) {
  const area = new Uint8Array(exports.memory.buffer, exports.web_args(), exports.web_args_size());
  const args = argv.map(cBytes);
  const over = args.reduce((n, bytes) => n + bytes.length + 1, 0) - area.length;
  if (over > 0) {
    const k = args.reduce((longest, bytes, i) => (bytes.length > args[longest].length ? i : longest), 0);
    args[k] = args[k].subarray(0, Math.max(args[k].length - over, 0));
  }
  let at = 0;
  for (const bytes of args) {
    area.set(bytes, at);
    area[at + bytes.length] = 0;
    at += bytes.length + 1;
  }
}

// Characters of the section for n bytes under name and mode, from the
// library (web_encoded_size), on an instance the caller holds: 0 when the
// library refuses the name. A count past what the module's sizes hold is
// summed from blocks of whole data lines, whose characters do not depend on
// where in the section they stand.
function sectionSize(exports, name, mode, n) {
  const nameBytes = cBytes(name);
  const room = exports.web_pack_name_size();
  if (nameBytes.length >= room) return 0;
  const area = new Uint8Array(exports.memory.buffer, exports.web_pack_name(), room);
  area.set(nameBytes);
  area[nameBytes.length] = 0;
  const size = (k) => exports.web_encoded_size(mode, k) >>> 0;
  const block = exports.web_line_bytes() << 20;
  const rest = size(n % block);
  const blocks = Math.floor(n / block);
  return rest && rest + blocks * (size(block) - size(0));
}

// Runs one program on an instance of its module: args without the program
// name, input as its standard input. Returns the exit status, the bytes of
// standard output and error, the messages in the order they were written
// (standard error, and standard output unless it carries the data), and
// the files the program created, in order. expected: the size the data
// output will likely have. options.onData(bytes), if given, takes the data
// output (the section, the decoded file) piece by piece instead, each piece
// an array of its own that the receiver may keep; it is then not kept here.
async function run(program, args, input, options = {}, expected = 0) {
  const rules = ruleSet(options);
  const slot = await takeInstance(options.simd);
  let usable = false;
  try {
    const r = runOn(slot, program, args, input, options, rules, expected);
    usable = true;
    return r;
  } finally {
    giveBack(slot, usable);
  }
}

// run on an instance taken for it: throws on anything but the program's end.
function runOn(slot, program, args, input, options, rules, expected) {
  const { exports } = slot.instance;
  if (typeof expected === 'function') expected = expected(exports); // writes no state a run reads
  const dataOnStdout = program === ZEFPACK;
  const onData = options.onData ?? null;
  const stdout = new Sink('stdout', dataOnStdout ? expected : 0, dataOnStdout ? onData : null);
  const handles = [{ data: input, at: 0 }, stdout, new Sink('stderr')];
  const files = [];
  const messages = [];
  const cString = (ptr) => {
    const view = new Uint8Array(exports.memory.buffer, ptr);
    return view.slice(0, view.indexOf(0));
  };
  slot.io = {
    // zefpack reads its input as the file "stdin" and writes its section to
    // "stdout" (see encode); zefunpack reads standard input only.
    open_read: (ptr) => (dataOnStdout && utf8.decode(cString(ptr)) === 'stdin' ? 0 : -NO_SUCH_FILE),
    create(ptr) {
      if (dataOnStdout) {
        handles.push(stdout);
        return handles.length - 1;
      }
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
      new Uint8Array(exports.memory.buffer, dst, take).set(source.data.subarray(source.at, source.at + take));
      source.at += take;
      return take;
    },
    write(h, src, n) {
      const sink = handles[h];
      if (!sink || !(sink instanceof Sink)) return -BAD_HANDLE;
      const bytes = new Uint8Array(exports.memory.buffer, src, n);
      try {
        sink.add(bytes);
      } catch {
        return -NO_MEMORY; // the engine cannot hold more
      }
      if (h === 2 || (h === 1 && !dataOnStdout)) messages.push({ stream: sink.name, text: utf8.decode(bytes) });
      return n;
    },
  };

  let status;
  try {
    exports.__stack_pointer.value = slot.stackTop;
    exports.web_set_rules(rules);
    const argv = program === SHOW_NAME ? args : [program === ZEFPACK ? 'zefpack' : 'zefunpack', ...args];
    putArgs(exports, argv);
    if (program === SHOW_NAME) exports.web_show_name();
    else exports.web_run(program, argv.length);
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

// A refusal of the module's own, in the form of the programs' results.
function refusal(text) {
  const stderr = new TextEncoder().encode(`${text}\n`);
  return { status: 2, section: new Uint8Array(0), stderr, messages: [{ stream: 'stderr', text: `${text}\n` }] };
}

// A string holding half of a surrogate pair has no UTF-8 form: written as
// U+FFFD, it would name another file than the one asked for.
const loneSurrogate = 'remotefile holds a lone surrogate, which no UTF-8 name can hold';
// String.prototype.isWellFormed where the engine has it; the older engines
// the scalar build serves refuse such a string in encodeURIComponent.
function wellFormed(text) {
  if (text.isWellFormed) return text.isWellFormed();
  try {
    encodeURIComponent(text);
    return true;
  } catch {
    return false;
  }
}

// Encodes bytes as one section whose header names `name`, as
// `zefpack stdin name stdout` does. status 0 and section (CR LF line ends),
// or status 2 and messages saying why not: a name zefpack refuses (empty,
// blanks, control characters, too long, or one no decoder would create),
// or a string that is no Unicode text. The name is always the program's
// second argument, where it is never read as a switch: a file called
// "--help" is encoded under that name like any other.
export async function encode(data, name, options) {
  if (typeof name !== 'string') throw new TypeError('the name must be a string');
  const bytes = asBytes(data);
  if (!wellFormed(name)) return refusal(loneSurrogate);
  const expected = (exports) => sectionSize(exports, name, exports.web_pack_mode(), bytes.length);
  const r = await run(ZEFPACK, ['stdin', name, 'stdout'], bytes, options, expected);
  return { status: r.status, section: r.stdout, stderr: r.stderr, messages: r.messages };
}

// Why zefpack would not encode a file under name (its message, without the
// line end), or null when it would.
export async function nameProblem(name, options) {
  if (typeof name !== 'string') return 'the name must be a string';
  const r = await encode(new Uint8Array(0), name, { simd: options?.simd });
  return r.status === 0 ? null : r.messages.map((m) => m.text).join('').trimEnd();
}

// Decodes the first section of bytes or text, as `zefunpack < file` does.
// files: the file it made ({ name, nameBytes, bytes }), none when there was
// no section or its name was refused; messages: what the program said, in
// order ({ stream: 'stdout' | 'stderr', text }); status: zefunpack's exit
// status. 0 when the file was made, even if the messages say that it was cut
// short ("Short file") or that its end line is missing, and also when the
// text held no section at all ("No begin line": files is empty); 4 when a
// section was there but its file was not made (its name refused or too
// long).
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

// ---- Streams: the codec fed a piece at a time (platform/web/sessions.cpp),
// with the programs' own checks and messages, on an instance of its own.

const EVENT_NEED_INPUT = 0;
const EVENT_HEADER = 1;
const EVENT_SECTION_END = 2;

// One instance and its input area. Data written by the code goes to
// onData as arrays of their own (copies), messages to onMessage.
class Session {
  // An instance of its own, for a stream, which may wait between pieces.
  static async open(options = {}) {
    const rules = ruleSet(options);
    const module = await programModule(options.simd);
    const session = new Session();
    const instance = await WebAssembly.instantiate(module, { zef: session.host() });
    session.exports = instance.exports;
    session.memory = instance.exports.memory;
    session.exports.web_set_rules(rules);
    return session;
  }

  // An instance of the runs' few, for a call that uses it without waiting
  // between its steps; release() gives it back.
  static async borrow(options = {}) {
    const rules = ruleSet(options);
    const slot = await takeInstance(options.simd);
    const session = new Session();
    session.slot = slot;
    slot.io = session.host();
    session.exports = slot.instance.exports;
    session.memory = session.exports.memory;
    session.exports.__stack_pointer.value = slot.stackTop;
    session.exports.web_set_rules(rules);
    return session;
  }

  // usable: the calls ended as they should (no error of the engine's).
  release(usable) {
    if (this.slot) giveBack(this.slot, usable);
    this.slot = null;
  }

  constructor() {
    this.dataOnStdout = false;
    this.onData = () => {};
    this.onMessage = () => {};
    this.onCreate = () => {};
  }

  host() {
    return {
      open_read: () => -NO_SUCH_FILE,
      create: (ptr) => {
        this.onCreate(this.cString(ptr));
        return 3;
      },
      close: () => 0,
      read: () => -BAD_HANDLE,
      write: (h, src, n) => {
        const view = new Uint8Array(this.memory.buffer, src, n);
        if (h === 2 || (h === 1 && !this.dataOnStdout)) {
          this.onMessage({ stream: h === 2 ? 'stderr' : 'stdout', text: utf8.decode(view) });
        } else {
          this.onData(copyOf(view));
        }
        return n;
      },
      exit: (status) => {
        throw new ProgramExit(status);
      },
    };
  }

  cString(ptr) {
    const view = new Uint8Array(this.memory.buffer, ptr);
    return view.slice(0, view.indexOf(0));
  }

  // Copies bytes into the input area a piece at a time and calls feed(n)
  // for each.
  each(bytes, feed) {
    const area = this.exports.web_input();
    const size = this.exports.web_input_size();
    for (let at = 0; at < bytes.length; at += size) {
      const piece = bytes.subarray(at, at + size);
      new Uint8Array(this.memory.buffer, area, piece.length).set(piece);
      feed(piece.length);
    }
  }
}

// Encodes with the codec the bytes written to it: section text out.
class Packer {
  // Opens a section under name, or throws zefpack's refusal of the name.
  // mode: the header's, zefpack's when null or undefined.
  static async open(name, mode, options = {}) {
    const problem = wellFormed(name) ? await nameProblem(name, options) : loneSurrogate;
    if (problem) throw new RangeError(problem);
    const nameBytes = new TextEncoder().encode(name);
    const session = await Session.open(options);
    const area = session.exports.web_pack_name();
    if (nameBytes.length >= session.exports.web_pack_name_size()) {
      throw new RangeError("the name does not fit the module's name area");
    }
    const view = new Uint8Array(session.memory.buffer, area, nameBytes.length + 1);
    view.set(nameBytes);
    view[nameBytes.length] = 0;
    session.dataOnStdout = true;
    return new Packer(session, mode ?? session.exports.web_pack_mode());
  }

  constructor(session, mode) {
    this.session = session;
    this.mode = mode;
    this.started = false;
  }

  // The header goes out with the first data, or at the end, so that
  // every piece goes to the receiver the call names.
  begin(onData) {
    if (this.started) return;
    this.started = true;
    this.session.onData = onData;
    const r = this.session.exports.web_pack_begin(this.mode);
    if (r !== 0) throw new RangeError(r === 1 ? 'the name may not stand on a header line' : 'the name is too long');
  }

  write(bytes, onData) {
    this.begin(onData);
    this.session.onData = onData;
    this.session.each(bytes, (n) => this.session.exports.web_pack_feed(n));
  }

  end(onData) {
    this.begin(onData);
    this.session.onData = onData;
    this.session.exports.web_pack_end();
  }
}

// Decodes the text written to it: the first section as zefunpack does, or
// every section. Calls the handlers of the object given:
//   header({ name, nameBytes, mode, made })  a header line was found;
//                                             made: its file is written
//   data(bytes)                              bytes of that file
//   sectionEnd({ made, status, messages })   the section is over
// and collects the messages not tied to a section in `messages`.
class Unpacker {
  // borrow: on one of the runs' instances (see Session.borrow).
  static async open(every, handlers, options, borrow = false) {
    const session = await (borrow ? Session.borrow(options) : Session.open(options));
    return new Unpacker(session, every, handlers);
  }

  constructor(session, every, handlers) {
    this.session = session;
    this.handlers = handlers;
    this.pending = [];
    this.messages = [];
    this.failed = false;
    this.done = false;
    this.held = ''; // a string chunk's last high surrogate, which the next completes
    session.onMessage = (m) => this.pending.push(m);
    session.onData = (bytes) => handlers.data(bytes);
    session.exports.web_unpack_begin(every ? 1 : 0);
  }

  // Text as bytes: strings in UTF-8, a surrogate pair split between two
  // chunks kept whole.
  bytesOf(chunk) {
    if (typeof chunk !== 'string') return asBytes(chunk);
    let text = this.held + chunk;
    this.held = '';
    const last = text.charCodeAt(text.length - 1);
    if (last >= 0xd800 && last <= 0xdbff) {
      this.held = text.slice(-1);
      text = text.slice(0, -1);
    }
    return new TextEncoder().encode(text);
  }

  write(chunk) {
    const bytes = this.bytesOf(chunk);
    if (this.done) return;
    this.session.each(bytes, (n) => this.events(this.session.exports.web_unpack_feed(n)));
  }

  end() {
    if (this.held) {
      const tail = new TextEncoder().encode(this.held);
      this.held = '';
      this.write(tail);
    }
    if (!this.done) this.events(this.session.exports.web_unpack_end());
    this.messages.push(...this.pending);
    this.pending = [];
    this.done = true;
    const count = this.session.exports.web_unpack_sections();
    return { status: this.failed ? 4 : 0, messages: this.messages, count };
  }

  events(event) {
    const x = this.session.exports;
    for (; event !== EVENT_NEED_INPUT; event = x.web_unpack_next()) {
      if (event === EVENT_HEADER) {
        const nameBytes = this.session.cString(x.web_unpack_name());
        this.handlers.header({
          name: utf8.decode(nameBytes),
          nameBytes,
          mode: Number(x.web_unpack_mode()) >>> 0,
          made: x.web_unpack_made() === 1,
        });
      } else if (event === EVENT_SECTION_END) {
        const made = x.web_unpack_made() === 1;
        if (!made) this.failed = true;
        const messages = this.pending;
        this.pending = [];
        this.handlers.sectionEnd({ made, status: made ? 0 : 4, messages });
      } else {
        this.done = true;
        return;
      }
    }
  }
}

function checkedMode(mode) {
  if (!Number.isInteger(mode) || mode < 0 || mode > 0o7777) {
    throw new RangeError('the mode must be a whole number from 0 to 0o7777');
  }
  return mode;
}

// A stream ({ readable, writable }) of bytes (Uint8Array, ArrayBuffer or a view) to the
// text of one section under `name`, exactly what zefpack writes (CR LF
// line ends), in pieces the reader may keep. mode: the header's mode,
// zefpack's (the library's ZEF_PACK_MODE) unless given; a mode out of
// range throws at once. A name zefpack refuses (see nameProblem) errors the stream before it takes
// any input, with zefpack's message as a RangeError.
//
//   await file.stream().pipeThrough(encodeStream('photo.jpg')).pipeTo(out);
export function encodeStream(name, options = {}) {
  if (typeof name !== 'string') throw new TypeError('the name must be a string');
  const mode = options.mode == null ? undefined : checkedMode(options.mode);
  let packer;
  return codecStreams({
    async start() {
      packer = await Packer.open(name, mode, options);
    },
    take: (chunk, put) => packer.write(asBytes(chunk), put),
    finish: (put) => packer.end(put),
    failed: () => {},
  });
}

// The two sides of a stream that turns what is written to it into what is
// read from it, as pipeThrough takes them, with one layer of Web Streams
// each way (a TransformStream adds more, and the time per piece shows):
// every piece written goes to take(chunk, put) at once, put(piece) hands a
// piece of output to the reader, finish(put) ends the output, and failed
// (reason) hears of an abort, a cancel or an error. A write is done once
// the output waiting for the reader is less than outputAhead bytes: one
// piece may be made while the reader still writes the one before (to a
// file, say), and nothing more piles up on either side.
const outputAhead = 1 << 20;

function codecStreams({ start, take, finish, failed }) {
  let out;
  let input;
  let asked = false; // the reader asks for more output
  let resume = null; // the write that waits for the reader
  const wake = () => {
    const r = resume;
    resume = null;
    r?.();
  };
  const put = (piece) => {
    asked = false;
    out.enqueue(piece);
  };
  // Runs a step; an error ends both sides.
  const step = (work) => {
    try {
      return work();
    } catch (e) {
      failed(e);
      out.error(e);
      throw e;
    }
  };
  const readable = new ReadableStream(
    {
      start(controller) {
        out = controller;
      },
      pull() {
        asked = true;
        wake();
      },
      cancel(reason) {
        failed(reason);
        input.error(reason);
        wake();
      },
    },
    new ByteLengthQueuingStrategy({ highWaterMark: outputAhead }),
  );
  const writable = new WritableStream({
    async start(controller) {
      input = controller;
      try {
        await start();
      } catch (e) {
        failed(e);
        out.error(e);
        throw e;
      }
    },
    write(chunk) {
      step(() => take(chunk, put));
      if (!asked && out.desiredSize <= 0) return new Promise((done) => (resume = done));
    },
    close() {
      step(() => finish(put));
      out.close();
    },
    abort(reason) {
      failed(reason);
      out.error(reason);
    },
  });
  return { readable, writable };
}

// Marks a promise as handled, so that one nobody waits for does not end a
// Node.js process when it is rejected.
function quiet(promise) {
  promise.catch(() => {});
  return promise;
}

// A stream ({ readable, writable }) of text (Uint8Array chunks or strings) to the bytes of
// the file its first section carries, as zefunpack decodes it, in pieces
// the reader may keep. Two promises come with it:
//   header  { name, nameBytes, mode } once the header line is found and its
//           name is accepted; null when no file is made (no section, or
//           its name refused: see result)
//   result  { status, messages } once the text has ended: zefunpack's exit
//           status (0: the file was made, or the text held no section;
//           4: its name was refused) and what it said ({ stream, text }).
// Both reject when the stream is aborted or fails.
//
//   const d = decodeStream();
//   await text.pipeThrough(d).pipeTo(out);
//   const { status, messages } = await d.result;
export function decodeStream(options = {}) {
  ruleSet(options); // unknown rules throw at once
  let unpacker;
  let put = null;
  const said = []; // what was said of the section
  let header;
  let result;
  const promises = {
    header: quiet(new Promise((ok, fail) => (header = { ok, fail }))),
    result: quiet(new Promise((ok, fail) => (result = { ok, fail }))),
  };
  const fail = (reason) => {
    header.fail(reason);
    result.fail(reason);
  };
  const stream = codecStreams({
    async start() {
      unpacker = await Unpacker.open(
        false,
        {
          header: (h) => h.made && header.ok({ name: h.name, nameBytes: h.nameBytes, mode: h.mode }),
          data: (bytes) => put(bytes),
          sectionEnd: (end) => said.push(...end.messages),
        },
        options,
      );
    },
    take(chunk, putPiece) {
      put = putPiece;
      unpacker.write(chunk);
    },
    finish(putPiece) {
      put = putPiece;
      const r = unpacker.end();
      header.ok(null);
      result.ok({ status: r.status, messages: [...said, ...r.messages] });
    },
    failed: fail,
  });
  return Object.assign(stream, promises);
}

// Every section of a text, one after the other, each decoded as zefunpack
// decodes a first section: { sections, status, messages, count }, where
// each section is { name, nameBytes, mode, bytes, status, messages } (bytes
// null when its file is not made: its name refused, status 4, messages say
// why), status is 4 when any section's file was not made and 0 otherwise,
// and messages are those of no section ("No begin line" when there is
// none).
export async function decodeSections(data, options = {}) {
  const sections = [];
  let current;
  let pieces = [];
  const unpacker = await Unpacker.open(
    true,
    {
      header: (h) => {
        current = { name: h.name, nameBytes: h.nameBytes, mode: h.mode };
        pieces = [];
      },
      data: (bytes) => pieces.push(bytes),
      sectionEnd: (end) => {
        current ??= { name: '', nameBytes: new Uint8Array(0), mode: 0 };
        current.bytes = end.made ? joined(pieces) : null;
        current.status = end.status;
        current.messages = end.messages;
        sections.push(current);
        current = undefined;
        pieces = [];
      },
    },
    options,
    true,
  );
  let usable = false;
  try {
    unpacker.write(typeof data === 'string' ? data : asBytes(data));
    const end = unpacker.end();
    usable = true;
    return { sections, status: end.status, messages: end.messages, count: end.count };
  } finally {
    unpacker.session.release(usable);
  }
}

function joined(pieces) {
  const all = new Uint8Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of pieces) {
    all.set(p, at);
    at += p.length;
  }
  return all;
}

// Characters of the section for n bytes under name (zefpack's mode, or the
// one given): what encode and encodeStream will write, known before they
// start, as the library counts them. 0 when zefpack refuses the name.
export async function encodedSize(name, n, mode, options = {}) {
  if (mode != null) checkedMode(mode);
  if (!Number.isSafeInteger(n) || n < 0) throw new RangeError('the size must be a whole number of bytes');
  if (typeof name !== 'string' || !wellFormed(name) || (await nameProblem(name, options))) return 0;
  const slot = await takeInstance(options.simd);
  try {
    const exports = slot.instance.exports;
    return sectionSize(exports, name, mode ?? exports.web_pack_mode(), n);
  } finally {
    giveBack(slot, true);
  }
}
