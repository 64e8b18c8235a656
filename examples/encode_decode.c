/* Carries a buffer through a text section and back with the zef library:
 * encoded whole, then decoded whole and again a few characters at a time,
 * as text arrives from a pipe or a socket.
 *
 *   cc -std=c99 encode_decode.c $(pkg-config --cflags --libs zef)
 */
#include <stdio.h>
#include <string.h>
#include <zef.h>

/* Bytes that a text channel would mangle: NUL, CR, LF, Ctrl-Z, 0xFF. */
static const unsigned char data[] = "Any bytes travel: \0\r\n\x1a\xff and plain text.";
#define DATA_LEN (sizeof data - 1)

static char text[1024];
static unsigned char back[ZEF_DECODE_MAX(sizeof text)];

/* The rules of the system that would create the file. */
#ifdef _WIN32
#define NAME_RULES ZEF_RULES_WINDOWS
#else
#define NAME_RULES ZEF_RULES_POSIX
#endif

static int same(const char* how, int result, const char* name, size_t len) {
  /* A header's name is the sender's: a program that creates the file checks
   * the name first, and shows it only with its control characters masked. */
  static char shown[ZEF_NAME_MAX + 1];
  int reason = zef_check_name(name, NAME_RULES);
  zef_shown_name(name, NAME_RULES, shown, sizeof shown);
  if (reason != 0) {
    fprintf(stderr, "%s: %s\n", shown, zef_name_reason(reason));
    return 0;
  }
  if (result == ZEF_COMPLETE && strcmp(name, "sample.bin") == 0 && len == DATA_LEN &&
      memcmp(back, data, len) == 0)
    return 1;
  fprintf(stderr, "%s: result %d, name \"%s\", %lu bytes: not the buffer\n", how, result, shown,
          (unsigned long)len);
  return 0;
}

int main(void) {
  char name[ZEF_NAME_MAX + 1] = "";
  size_t text_len, len = 0, pos = 0;
  int result;
  zef_decoder d;

  text_len = zef_encode_all("sample.bin", 0644, data, DATA_LEN, text, sizeof text);
  if (text_len == 0) {
    fputs("the section does not fit the text buffer\n", stderr);
    return 1;
  }
  fwrite(text, 1, text_len, stdout);

  /* Whole. */
  result = zef_decode_all(text, text_len, name, sizeof name, back, sizeof back, &len);
  if (!same("decoded whole", result, name, len)) return 1;

  /* Three characters at a time; zef_decode_end when the text has ended. */
  zef_decoder_init(&d, name, sizeof name);
  len = 0;
  do {
    size_t used = 0, got = 0, chunk = text_len - pos < 3 ? text_len - pos : 3;
    if (chunk > 0)
      result = zef_decode(&d, text + pos, chunk, &used, back + len, sizeof back - len, &got);
    else
      result = zef_decode_end(&d, back + len, sizeof back - len, &got);
    pos += used;
    len += got;
  } while (result < ZEF_COMPLETE);
  if (!same("decoded in pieces", result, name, len)) return 1;

  printf("%lu bytes carried through %lu characters of text and back\n", (unsigned long)len,
         (unsigned long)text_len);
  return 0;
}
