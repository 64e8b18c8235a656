#!/bin/sh
# Encodes a small binary sample, shows the section, damages it the way mail
# does (LF line ends, headers and a signature around it) and decodes it back,
# checking that the bytes came through.
#   sh scripts/demo.sh build/release
set -eu
shown=${1%/}
bin=$(cd "$1" && pwd)
work="$bin/demo"
rm -rf "$work" && mkdir -p "$work" && cd "$work"

# About 100 bytes of every kind: text, control bytes, CR, LF, Ctrl-Z, 0xFF.
printf 'Hello, text channel!\r\n\000\001\002\032\377\376' > sample.bin
i=0
while [ $i -lt 26 ]; do printf "\\$(printf %03o $((i * 9 + 3)))" >> sample.bin; i=$((i + 1)); done
printf 'and the rest of the sample: 0123456789abcdefghij\n' >> sample.bin

echo "== zefpack sample.bin sample.bin sample.zef"
"$bin/zefpack" sample.bin sample.bin sample.zef
echo "== sample.zef ($(wc -c < sample.zef) bytes, CR LF line ends):"
tr -d '\r' < sample.zef

{
  printf 'From: someone@example.org\nSubject: the sample\n\nHere it comes:\n\n'
  tr -d '\r' < sample.zef
  printf -- '-- \nsomeone\n'
} > mail.txt
echo "== mail.txt: the section with LF line ends, mail headers and a signature"

mkdir out && cd out
echo "== zefunpack ../mail.txt"
"$bin/zefunpack" ../mail.txt
cd ..
if cmp sample.bin out/sample.bin; then
  echo "== round trip OK: out/sample.bin is identical to sample.bin ($(wc -c < sample.bin) bytes)"
else
  echo "== round trip FAILED (the files are in $shown/demo)" >&2
  exit 1
fi
echo "== the programs are $shown/zefpack and $shown/zefunpack; these files are in $shown/demo"
