// Declarations for zef.mjs: encoding files as text sections and decoding
// them back, byte for byte, in Node.js, a bundler or a web page.

/** Bytes in any of the usual forms; a string is taken as its UTF-8. */
export type BytesLike = Uint8Array | ArrayBuffer | ArrayBufferView | string;

/** A message as the programs write it, in the order written. */
export interface Message {
  stream: 'stdout' | 'stderr';
  text: string;
}

/**
 * How the system the decoded files go to reads a name, as the library's
 * check judges it: on 'windows' and 'dos' a backslash separates, a drive or
 * a device name leads away, and so on.
 */
export type NameRules = 'posix' | 'dos' | 'windows';

export interface DecodeOptions {
  /**
   * The rules a header's name must pass before its file is made. Unless
   * given, the host's: 'windows' in Node.js on Windows and in a browser that
   * says it runs on Windows, 'posix' elsewhere. Any other value throws a
   * RangeError.
   */
  rules?: NameRules;
}

/**
 * Encode, decode, decodeSections, nameProblem, encodedSize and shownName run on a few
 * WebAssembly instances of each build, one call after another: any number
 * of calls may be made at once, each waits its turn, and memory stays that
 * of the few instances (instanceCount).
 */
export interface RunOptions extends DecodeOptions {
  /** false runs the scalar build even where the engine has WebAssembly SIMD. */
  simd?: boolean;
  /**
   * Takes the data output (the section, the decoded file) piece by piece
   * instead of collecting it. Each piece is an array of its own, which the
   * receiver may keep.
   */
  onData?: (piece: Uint8Array) => void;
}

export interface EncodeResult {
  /**
   * zefpack's exit status: 0, or 2 when the name is refused (messages say
   * why: empty, blanks or control characters, too long, a name no decoder
   * would create, or a string holding a lone surrogate).
   */
  status: number;
  /** The section, CR LF line ends (empty with onData). */
  section: Uint8Array;
  stderr: Uint8Array;
  messages: Message[];
}

export interface DecodedFile {
  /**
   * The header's name as UTF-8 text (bytes that are not UTF-8 replaced).
   * It is the sender's: the file was made only because the name passed the
   * rules of the call, and it may still hold anything a name may hold. Show
   * it through shownName.
   */
  name: string;
  /** The header's name as it stands in the text. */
  nameBytes: Uint8Array;
  /** The file's bytes (empty with onData). */
  bytes: Uint8Array;
}

export interface DecodeResult {
  /**
   * zefunpack's exit status: 0 when the file was made (even if cut short or
   * without its end line, which the messages say) or when the text held no
   * section ("No begin line", files empty); 4 when a section was there but
   * its file was not made.
   */
  status: number;
  stdout: Uint8Array;
  stderr: Uint8Array;
  messages: Message[];
  /** The file made: one, or none. */
  files: DecodedFile[];
}

/** Encodes bytes as one section under name, as `zefpack stdin name stdout` does. */
export function encode(data: BytesLike, name: string, options?: RunOptions): Promise<EncodeResult>;

/** Decodes the first section of a text, as `zefunpack < file` does. */
export function decode(data: BytesLike, options?: RunOptions): Promise<DecodeResult>;

/** A name from the data as the messages show it, characters that could restyle the text masked. */
export function shownName(nameBytes: BytesLike, options?: { simd?: boolean }): Promise<string>;

/** True when the SIMD build is what runs here. */
export function simdAvailable(): boolean;

/** Why zefpack would refuse name (its message), or null when it takes it. */
export function nameProblem(name: string, options?: { simd?: boolean }): Promise<string | null>;

/**
 * Characters of the section encode and encodeStream(name, { mode }) write
 * for n bytes, as the library counts them; 0 when the name is refused.
 */
export function encodedSize(name: string, n: number, mode?: number, options?: { simd?: boolean }): Promise<number>;

/** WebAssembly instances that encode, decode and the calls beside them hold now. */
export function instanceCount(): number;

export interface StreamOptions {
  /** false runs the scalar build even where the engine has WebAssembly SIMD. */
  simd?: boolean;
}

export interface EncodeStreamOptions extends StreamOptions {
  /** The header's mode, 0o0 to 0o7777; 0o755, as zefpack writes, unless given. */
  mode?: number;
}

/**
 * Bytes in, the text of one section out: exactly what zefpack writes, in
 * pieces the reader may keep. Throws a RangeError at once for a mode out of
 * range; a name zefpack refuses errors the stream, before it takes any
 * input, with zefpack's message as a RangeError.
 */
export function encodeStream(
  name: string,
  options?: EncodeStreamOptions,
): CodecStream<Uint8Array | ArrayBuffer | ArrayBufferView, Uint8Array>;

/**
 * The two sides of a stream of the module, as pipeThrough and Node.js's
 * stream.pipeline take them (not a TransformStream: one layer of Web
 * Streams each way). It makes up to 1 MiB of output ahead of its reader.
 */
export interface CodecStream<In, Out> {
  readonly writable: WritableStream<In>;
  readonly readable: ReadableStream<Out>;
}

export interface SectionHeader {
  /** The sender's name, as in DecodedFile. */
  name: string;
  nameBytes: Uint8Array;
  mode: number;
}

export interface StreamResult {
  /** zefunpack's exit status: 0 (file made, or no section), 4 (name refused). */
  status: number;
  messages: Message[];
}

export interface DecodeStream extends CodecStream<Uint8Array | ArrayBuffer | ArrayBufferView | string, Uint8Array> {
  /** The header once its name is accepted; null when no file is made. */
  header: Promise<SectionHeader | null>;
  /** Once the text has ended. Rejects when the stream is aborted or fails. */
  result: Promise<StreamResult>;
}

/** Text in, the bytes of its first section's file out, as zefunpack decodes them. */
export function decodeStream(options?: StreamOptions & DecodeOptions): DecodeStream;

export interface Section extends SectionHeader {
  /** The file's bytes; null when it is not made (status 4). */
  bytes: Uint8Array | null;
  status: number;
  /** What was said of this section. */
  messages: Message[];
}

export interface SectionsResult {
  sections: Section[];
  /** 4 when any section's file was not made, else 0. */
  status: number;
  /** Messages of no section ("No begin line" when there is none). */
  messages: Message[];
  /** Sections found. */
  count: number;
}

/** Every section of a text, each decoded as zefunpack decodes a first section. */
export function decodeSections(data: BytesLike, options?: StreamOptions & DecodeOptions): Promise<SectionsResult>;
