/*
 * zef.h - the section codec: binary data as a text section that survives
 * channels which pass only printable text, and back.
 *
 * A section is a header line "begin <octal mode> <name>", data lines of
 * printable characters that carry up to 45 bytes each, a zero-count line
 * "`" and the trailer line "end". Every line the encoder writes ends in CR LF.
 *
 * The library does no input or output, allocates nothing and reads no
 * environment: the caller owns every buffer and every state object (plain
 * structs, on the stack or static) and feeds the codec in chunks of any size.
 * It builds freestanding, so the same code runs in native programs, on
 * MS-DOS and in WebAssembly. Usable from C99 and C++. Every function is safe
 * to call from several threads at once on different state objects, the
 * first calls of a process included; zef_force_kernels changes a
 * process-wide choice and belongs at start-up.
 *
 * Pointers: a state (e, d), in_used, out_len and a decoder's name buffer are
 * never NULL. A name given to the encoder may be NULL, refused like an empty
 * one; in may be NULL when its length is 0, out when its room is 0 (or, for
 * zef_encode_header, too small for the line); zef_force_kernels(NULL) is the
 * automatic choice. No other argument may be NULL.
 *
 * Encoding, whole buffer:
 *
 *     size_t cap = zef_encoded_size("hello.txt", 0644, n);
 *     size_t len = zef_encode_all("hello.txt", 0644, data, n, text, cap);
 *
 * Decoding, whole buffer:
 *
 *     char name[ZEF_NAME_MAX + 1], shown[ZEF_NAME_MAX + 1];
 *     size_t got;
 *     int r = zef_decode_all(text, len, name, sizeof name, out, out_cap, &got);
 *     int why = zef_check_name(name, ZEF_RULES_POSIX);
 *     zef_shown_name(name, ZEF_RULES_POSIX, shown, sizeof shown);
 *     if (r == ZEF_COMPLETE && why == 0)
 *       ... out holds the bytes of a file that may be created as name
 *     else if (r == ZEF_COMPLETE)
 *       fprintf(stderr, "%s: %s\n", shown, zef_name_reason(why));
 *
 * The name comes from whoever wrote the section: it may be absolute, climb
 * out with "..", name a device or hold terminal escapes. zef_check_name
 * judges it before anything is created under it, and zef_shown_name makes
 * it safe to show (see "Header names").
 */
#ifndef ZEF_H
#define ZEF_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------ */
/* Sizes                                                               */

/* The longest name a header line carries, in bytes, for every encoder and
 * every decoder: the encoders refuse a longer one and the decoders read
 * names up to it whole (a longer one is ZEF_NAME_TOO_LONG, whatever the
 * name buffer). 4,095 bytes and a terminating zero are the longest path
 * Linux opens and the longest the Windows programs take, and what the
 * decoders kept before there was one limit (the programs and the Python
 * package 4,095, the web streams more): every one of them reads every name
 * an encoder writes, and a decoder's name buffer of ZEF_NAME_MAX + 1 bytes
 * holds it. A system with a shorter limit (DOS paths end at 127 characters)
 * says "File name too long" when it decodes a longer name. */
#define ZEF_NAME_MAX 4095

/* The mode zefpack writes on every header line, whatever the file's own
 * permission bits (the decoders never apply a header's mode): an encoder
 * that is to write zefpack's section byte for byte writes this one. */
#define ZEF_PACK_MODE 0755

/* Bytes carried by a full data line. */
#define ZEF_LINE_BYTES 45
/* Characters of a full data line: the count character, 60 data characters,
 * CR LF. */
#define ZEF_LINE_CHARS 63
/* Most characters zef_encode_end writes: a last short line, the zero-count
 * line and the trailer. */
#define ZEF_ENCODE_END_MAX (ZEF_LINE_CHARS + 3 + 5)
/* Most characters one zef_encode call writes for n bytes of input, whatever
 * the encoder already holds; 0 when that number does not fit a size_t (n
 * above 13,176,245,766,935,393,999 with a 64-bit size_t, above 3,067,833,779
 * with a 32-bit one), so that a size never wraps to a small one. n is
 * evaluated twice. */
#define ZEF_ENCODE_MAX(n)                                                                          \
  ((size_t)(n) / ZEF_LINE_BYTES < (size_t)-1 / ZEF_LINE_CHARS                                      \
       ? ((size_t)(n) / ZEF_LINE_BYTES + 1) * ZEF_LINE_CHARS                                       \
       : 0)
/* Most bytes the decoder makes from n characters of text. A data line of two
 * characters (a count and a line feed) stands for up to 63 bytes: blanks that
 * a mailer stripped from the end of a line are restored as zero bits. 0 when
 * that number does not fit a size_t (n above 585,610,922,974,906,399 with a
 * 64-bit size_t, above 136,348,167 with a 32-bit one: give such a text to
 * zef_decode in pieces). n is evaluated twice. */
#define ZEF_DECODE_MAX(n) ((size_t)(n) / 2 < (size_t)-1 / 63 ? ((size_t)(n) / 2 + 1) * 63 : 0)

/* ------------------------------------------------------------------ */
/* Results                                                             */

/* What zef_decode, zef_decode_end and zef_decode_all return. The values
 * from ZEF_COMPLETE on are final: the section (or the search for one) is
 * over, and further calls return the same value without taking input. */
enum zef_result {
  /* Every byte of the chunk was taken: feed the next one, or call
   * zef_decode_end when the input has ended. */
  ZEF_NEED_INPUT = 0,
  /* The output room is used up: call again with fresh room (and the input
   * not yet taken). */
  ZEF_OUTPUT_FULL = 1,
  /* A header was found: its name is in the name buffer given to
   * zef_decoder_init, zero-terminated, and zef_decoder_mode gives its mode.
   * The calls that follow deliver the data. Returned once per section. */
  ZEF_HEADER = 2,
  /* Final: the data ended with the zero-count line followed by the trailer,
   * or with a line that is exactly "end" (the zero-count line lost in
   * transit). Every byte has been delivered. */
  ZEF_COMPLETE = 3,
  /* Final: the data are complete (the zero-count line was read, or a lone
   * "end" without its line feed ended the input), but the trailer line is
   * missing or different. */
  ZEF_NO_END = 4,
  /* Final: the input ended inside the data lines. The bytes of the lines
   * that arrived have been delivered; the trailer is missing too. */
  ZEF_SHORT = 5,
  /* Final: the input held no header line. The name buffer holds an empty
   * name. */
  ZEF_NO_BEGIN = 6,
  /* Final: a header line named a file whose name does not fit the name
   * buffer or is longer than ZEF_NAME_MAX. The buffer holds as much of the
   * name as fits (zero bytes as "?"), zero-terminated; nothing of that
   * section is decoded. Nothing else in the name is judged: this result
   * comes before ZEF_NAME_WITH_ZERO (see "Header names"). */
  ZEF_NAME_TOO_LONG = 7,
  /* Final: a header line whose name holds a zero byte, which would end the
   * name a system sees while a reader of the text sees what follows it. The
   * buffer holds the name with every zero byte as "?"; nothing of that
   * section is decoded. */
  ZEF_NAME_WITH_ZERO = 8,
  /* Final: zef_decoder_init refused the state, which the caller's build laid
   * out with other sizes than the library's (see ZEF_DECODER_TEXT). Nothing
   * is read or written; zef_decoder_init returns it too. */
  ZEF_STATE_MISMATCH = 9
};

/* The text of a result, for messages: the words the programs use where they
 * report the same thing ("No begin line", "Short file", "No end line", "File
 * name too long", "Name holds control characters"), a short description for
 * the others, and "Unknown result" for a value that is none; never NULL. */
const char* zef_result_text(int result);

/* ------------------------------------------------------------------ */
/* Encoding                                                            */

/* The state of one streaming encoder. Its members are private: set it up
 * with zef_encoder_init and touch it only through the functions below. */
typedef struct zef_encoder {
  unsigned char zef_held[ZEF_LINE_BYTES]; /* bytes of a line not yet full */
  size_t zef_held_len;
} zef_encoder;

/* Nonzero when name may stand on a header line: when
 * zef_check_name(name, ZEF_RULES_ENCODE) finds nothing against it. Every
 * encoder writes only such names, so that no section carries a name every
 * decoder refuses or reads back as another. */
int zef_name_ok(const char* name);

/* Writes the header line "begin <mode in octal> <name>" and CR LF to out
 * when it fits in cap characters, nothing otherwise; no terminating zero.
 * Returns the length of the line, or 0 when zef_name_ok refuses the name.
 * zef_encode_header(name, mode, NULL, 0) measures the line. */
size_t zef_encode_header(const char* name, unsigned mode, char* out, size_t cap);

/* Starts a section's data. */
void zef_encoder_init(zef_encoder* e);

/* Takes all n bytes at in and writes the complete data lines they finish to
 * out, which must have room for ZEF_ENCODE_MAX(n) characters. Bytes that do
 * not fill a line are held for the next call. Returns the characters
 * written. */
size_t zef_encode(zef_encoder* e, const void* in, size_t n, char* out);

/* Writes the bytes held, if any, as a shorter data line now, so that a
 * caller that must stop early leaves every byte it read in the text; the
 * section stays readable and may go on. out must have room for
 * ZEF_LINE_CHARS characters. Returns the characters written. */
size_t zef_encode_flush(zef_encoder* e, char* out);

/* Ends the section: the bytes held as a last data line, then the zero-count
 * line and the trailer "end", each ending in CR LF. out must have room for
 * ZEF_ENCODE_END_MAX characters. Returns the characters written. The
 * encoder may be set up again with zef_encoder_init. */
size_t zef_encode_end(zef_encoder* e, char* out);

/* Characters of the whole section zef_encode_all writes for n bytes under
 * name and mode; 0 when the name is refused (zef_name_ok) or the number does
 * not fit a size_t. */
size_t zef_encoded_size(const char* name, unsigned mode, size_t n);

/* Writes the whole section for the n bytes at in: header (with mode), data
 * lines, zero-count line, trailer. Returns the characters written, or 0 when
 * zef_encoded_size(name, mode, n) is 0 or more than cap (then nothing is
 * read or written). */
size_t zef_encode_all(const char* name, unsigned mode, const void* in, size_t n, char* out,
                      size_t cap);

/* ------------------------------------------------------------------ */
/* Decoding                                                            */

/* Room for one line as the decoder keeps it between calls: every character
 * a data line can use, and its line feed. */
#define ZEF_DECODER_LINE 96
/* Text taken per step. Runs of full data lines (count "M", 60 data
 * characters, LF or CR LF) are decoded straight from the caller's input;
 * other text is copied here while carriage returns are dropped, so the
 * caller's input is never written to. A build of the library for a small
 * system sets it lower (at least 2 * ZEF_DECODER_LINE) for itself and its
 * own programs; a caller that sets it otherwise than the library it links
 * has a zef_decoder of another size, which zef_decoder_init refuses. */
#ifndef ZEF_DECODER_TEXT
#define ZEF_DECODER_TEXT 2048
#endif

/* The state of one streaming decoder. Its members are private: set it up
 * with zef_decoder_init and touch it only through the functions below. */
typedef struct zef_decoder {
  char* zef_name;         /* the caller's name buffer */
  size_t zef_name_size;   /* its size, terminating zero included */
  size_t zef_name_len;    /* characters of the name read so far */
  unsigned long zef_mode; /* mode of the header line */
  int zef_phase;          /* searching, in the data, after them, done */
  int zef_scan;           /* where the header scan stands in its line */
  int zef_result;         /* the final result, once there is one */
  int zef_line_cut;       /* the line held is longer than its room */
  int zef_ended;          /* a Ctrl-Z ended the input */
  int zef_name_zero;      /* the name holds a zero byte */
  size_t zef_line_len;    /* characters of the current line held */
  size_t zef_out_pos;     /* decoded bytes of zef_out already delivered */
  size_t zef_out_len;     /* decoded bytes held in zef_out */
  size_t zef_text_pos;    /* next character of zef_text */
  size_t zef_text_len;    /* characters held in zef_text */
  char zef_line[ZEF_DECODER_LINE];
  unsigned char zef_out[64];
  char zef_text[ZEF_DECODER_TEXT];
} zef_decoder;

/* Starts a search for a section. The header's name goes into name, which
 * must stay valid while d is used and hold name_size bytes (at least 1;
 * ZEF_NAME_MAX + 1 holds every name); a name of name_size characters or
 * more, or of more than ZEF_NAME_MAX, gives ZEF_NAME_TOO_LONG. Returns
 * ZEF_NEED_INPUT, or ZEF_STATE_MISMATCH when the caller's zef_decoder has
 * another size than the library's (every later call on d returns it too).
 * A macro, so that the size the caller was built with goes along. */
#define zef_decoder_init(d, name, name_size)                                                       \
  zef_decoder_init_sized((d), (name), (name_size), sizeof(zef_decoder))
/* zef_decoder_init with the caller's sizeof(zef_decoder) spelled out. */
int zef_decoder_init_sized(zef_decoder* d, char* name, size_t name_size, size_t state_size);

/* Feeds the len characters at in (any amount, one byte at a time included)
 * and delivers decoded bytes into out, which has room for cap bytes (any
 * amount). *in_used gets the characters taken from in, *out_len the bytes
 * written to out; the bytes of out after those may be changed too, fewer
 * than 64 of them and never past cap (the wide kernels store whole
 * registers). Returns a zef_result: ZEF_NEED_INPUT when all of in was
 * taken; ZEF_OUTPUT_FULL when out is full; ZEF_HEADER when a header was
 * found; or a final result. Characters taken are kept by the decoder until
 * it has used them, so the caller passes only what was not taken yet.
 *
 * The rules of the text: every carriage return is dropped; a Ctrl-Z byte
 * (0x1A) ends the input, as if zef_decode_end were called there; lines are
 * read whole, whatever their length. The first line that starts with
 * "begin ", goes on with an octal mode and a name, as the formatted scan
 * "begin %o %s" reads them (a zero byte counts as a character of the name),
 * and ends in a line feed is the header; other lines before it are skipped,
 * and a header line cut by the end of the input is none. Data lines follow: the count
 * character gives the bytes of the line (up to 63), positions missing from
 * a line read as blanks, empty lines are skipped. The zero-count line ends
 * the data, and the very next line must be "end". A data line that is
 * exactly "end" ends the data and is the trailer. */
int zef_decode(zef_decoder* d, const void* in, size_t len, size_t* in_used, void* out, size_t cap,
               size_t* out_len);

/* The input has ended: decodes the last line if it had no line feed, and
 * returns ZEF_OUTPUT_FULL (call again with fresh room) or a final result. *out_len gets
 * the bytes written to out. After a read error, do not call this: a line
 * that the failure cut short is unknown, not blank. */
int zef_decode_end(zef_decoder* d, void* out, size_t cap, size_t* out_len);

/* The mode on the header line (after ZEF_HEADER), as read in octal. */
unsigned long zef_decoder_mode(const zef_decoder* d);

/* After a final result: the text the decoder took from the input but did
 * not use, where a search for a next section goes on (carriage returns
 * dropped, as the decoder reads text): what follows the trailer line of a
 * complete section, or, where the line after the zero-count line was not
 * the trailer, that line from its start and what follows. Copies it into out
 * when it fits cap characters and returns its length (at most
 * ZEF_DECODER_TEXT + 4); returns 0 before a final result. The caller then
 * goes on with the characters of its input that zef_decode did not take. */
size_t zef_decoder_unused(const zef_decoder* d, char* out, size_t cap);

/* 1 when the decoder has met a Ctrl-Z that ended the text (also one right
 * after the trailer, taken with it): nothing after it is read, so no search
 * for a next section goes on past it. Otherwise 0. */
int zef_decoder_ended(const zef_decoder* d);

/* Decodes the first section of the len characters at in into out (cap
 * bytes; ZEF_DECODE_MAX(len) always suffices) and its name into name
 * (name_size bytes). *out_len gets the bytes written (fewer than 64 after
 * them may be changed too, as by zef_decode). Returns a final result, or
 * ZEF_OUTPUT_FULL when out was too small (out then holds the first cap
 * bytes). */
int zef_decode_all(const void* in, size_t len, char* name, size_t name_size, void* out, size_t cap,
                   size_t* out_len);

/* ------------------------------------------------------------------ */
/* Header names                                                        */

/* The name a decoded header carries is the sender's: it may be absolute,
 * climb out with "..", hold terminal escapes or name a device. Check it with
 * zef_check_name before creating anything under it. The check judges the
 * spelling, as a system with the rules given will read it; what only the
 * file system can tell (links, a file already there, a device a driver
 * adds) is the caller's part. */

/* Rule sets: how a system will read a header name. */
#define ZEF_RULES_POSIX 1
#define ZEF_RULES_DOS 2
#define ZEF_RULES_WINDOWS 3
/* The name an encoder is to write: the POSIX rules, and no blank (the
 * decoders read a name up to the first white space). A name these rules
 * refuse is refused by every decoder, or read back as another name. */
#define ZEF_RULES_ENCODE 4

/* Reasons zef_check_name gives; 0 = the name may be created below the
 * current directory. Outside: absolute, a drive, "..", on DOS and Windows
 * also "..." and longer runs of dots. Control characters: 0x01-0x1F and
 * 0x7F, and where names are UTF-8 (every rule set but DOS's, which keeps
 * the bytes of its code page as they are) the C1 controls U+0080-U+009F and
 * the bidirectional controls U+061C, U+200E, U+200F, U+202A-U+202E and
 * U+2066-U+2069; single bytes 0x80-0x9F are a code page's letters and
 * allowed. Device: on DOS and Windows also with blanks before the dot
 * ("nul .txt") or a colon after the name ("CON:"). Temporary: the form of
 * the decoder's own temporary files. Another file: on DOS and Windows a
 * component ending in a dot or blank, which the system strips, on Windows
 * "." or a name ending in a separator, which opens a directory, and on DOS
 * a component that DOS takes for no name (a second dot, or one of
 * " + , ; = [ ] | < >). */
#define ZEF_NAME_EMPTY 1      /* "Name is empty" (also a NULL name) */
#define ZEF_NAME_OUTSIDE 2    /* "Name leads outside the current directory" */
#define ZEF_NAME_CONTROL 3    /* "Name holds control characters" */
#define ZEF_NAME_DEVICE 4     /* "Name of a device" */
#define ZEF_NAME_WILDCARDS 5  /* "Name holds wildcards" */
#define ZEF_NAME_TEMPORARY 6  /* "Name of a temporary file" */
#define ZEF_NAME_OTHER_FILE 7 /* "Name of another file" */
#define ZEF_NAME_BAD_RULES 8  /* "Unknown name rules" */
#define ZEF_NAME_LONG 9       /* "Name is too long": more than ZEF_NAME_MAX */
#define ZEF_NAME_BLANK 10     /* "Name holds blanks" (ZEF_RULES_ENCODE) */

/* 0 when a file may be created under name, relative to the current
 * directory, on a system with the rules given (ZEF_RULES_*); otherwise the
 * first reason that applies, in this order: an unknown rule set, empty,
 * too long, outside, control characters, blanks, device, wildcards,
 * temporary, another file.
 *
 * Which refusal a header name gets when several apply is the same for every
 * decoder: first a name the decoder cannot hold whole (ZEF_NAME_TOO_LONG
 * from zef_decode: nothing else in it is judged, since its rest is not
 * kept), then a zero byte anywhere in it (ZEF_NAME_WITH_ZERO), then the
 * reasons of zef_check_name in the order above. */
int zef_check_name(const char* name, int rules);

/* The text of a reason (the quoted texts above), or NULL for 0 and unknown
 * codes. */
const char* zef_name_reason(int reason);

/* Writes name into out as a message may show it, zero-terminated: every
 * character that zef_check_name counts as a control character under the
 * rules given becomes "?", and so, except under ZEF_RULES_DOS, does every
 * byte 0x80-0x9F outside a UTF-8 sequence (a letter of a code page, but a
 * control to an 8-bit terminal). out holds cap bytes (none written when cap
 * is 0); a shown name is never longer than the name, so strlen(name) + 1
 * bytes always suffice. When out is smaller, it gets the whole characters
 * that fit. Returns the bytes of name shown: all of them, or as many as
 * fitted, so that a caller with a small buffer goes on from name plus the
 * value returned. A NULL name is shown as an empty one. */
size_t zef_shown_name(const char* name, int rules, char* out, size_t cap);

/* ------------------------------------------------------------------ */
/* Kernels                                                             */

/* The data lines are encoded and decoded by the fastest set of kernels the
 * processor runs, chosen on first use; every set gives the same bytes. */

/* The name of the i-th set built in ("scalar" first), or NULL past the
 * last. */
const char* zef_kernel_name(size_t i);

/* The name of the set in use. */
const char* zef_kernels(void);

/* Uses the set called name from now on, for the whole process. Returns 0 on
 * success, ZEF_KERNELS_UNKNOWN when no set has that name, ZEF_KERNELS_UNSUPPORTED
 * when this processor cannot run it; in both cases the choice is unchanged.
 * A NULL name returns to the automatic choice. */
int zef_force_kernels(const char* name);
#define ZEF_KERNELS_UNKNOWN 1
#define ZEF_KERNELS_UNSUPPORTED 2

/* ------------------------------------------------------------------ */

/* The version of this header; the build takes the project's version from
 * here. */
#define ZEF_VERSION_MAJOR 1
#define ZEF_VERSION_MINOR 0
#define ZEF_VERSION_PATCH 0

/* The version of the library linked, "major.minor.patch": a program using a
 * shared library can hold it against the numbers above. */
const char* zef_version(void);

#ifdef __cplusplus
}
#endif

#endif /* ZEF_H */
