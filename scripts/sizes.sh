#!/bin/sh
# Prints the sizes of the programs and the page that the builds made, and the
# memory each DOS program asks DOS for, so that no document has to carry
# figures that change with every commit. It looks in what `make`, `make dos`,
# `make windows` and `make web` build and in what `make check` builds under
# build/release; builds not made are passed over.
#   scripts/sizes.sh [build dir]      (default: build)
set -eu
build=${1:-build}

size() {
  [ -f "$1" ] && printf '%-48s %9s bytes\n' "$1" "$(wc -c <"$1" | tr -d ' ')"
  return 0
}

size "$build/release/zefpack"
size "$build/release/zefunpack"
for dir in "$build" "$build/release"; do
  for file in dos/ZEFPACK.COM dos/ZEFUNPAC.COM windows/zefpack.exe windows/zefunpack.exe \
    web/index.html; do
    size "$dir/$file"
  done
done

# The link script works out the paragraphs of 16 bytes each DOS program needs
# (program segment prefix, program, buffers and stack).
for elf in "$build"/dos/zef*.elf "$build"/release/dos/zef*.elf; do
  [ -f "$elf" ] || continue
  paragraphs=$(nm "$elf" 2>/dev/null | sed -n 's/^\([0-9a-fA-F]*\) . __memory_paragraphs$/\1/p')
  [ -n "$paragraphs" ] || continue
  bytes=$((0x$paragraphs * 16))
  printf '%-48s %9s bytes of memory (%d paragraphs)\n' "$elf" "$bytes" "$((0x$paragraphs))"
done
