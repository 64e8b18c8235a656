#!/bin/sh
# Zips the Windows programs with README.md, the page on the Windows programs
# (docs/windows.md as WINDOWS.md), the licence and the manual pages
# rendered as UTF-8 text (CR LF line ends, as Windows text files have):
#   package_windows.sh <windows build dir> <output dir>
# writes <output dir>/zefpack-<version>-windows-x86_64.zip.
set -eu
build=$1 out=$2
# The version is written once, in the library's header.
version=
for part in MAJOR MINOR PATCH; do
  number=$(sed -n "s/^#define ZEF_VERSION_$part \([0-9][0-9]*\)\$/\1/p" include/zef.h)
  [ -n "$number" ] || { echo "include/zef.h does not define ZEF_VERSION_$part" >&2; exit 1; }
  version=$version${version:+.}$number
done
name=zefpack-$version-windows-x86_64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
cp "$build/zefpack.exe" "$build/zefunpack.exe" "$stage/"
sed 's/$/\r/' README.md > "$stage/README.md"
sed 's/$/\r/' docs/windows.md > "$stage/WINDOWS.md"
sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
for page in zefpack zefunpack; do
  # UTF-8 without overstriking, 80 columns, so that the superscripts and
  # accented letters of the pages survive. The byte order mark tells editors
  # that would take the text for the ANSI code page that it is UTF-8.
  { printf '\357\273\277'
    LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou -rLL=78n "man/$page.1" | sed 's/$/\r/'
  } > "$stage/$page.txt"
done
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"
echo "$out/$name.zip"
