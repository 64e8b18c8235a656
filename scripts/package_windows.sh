#!/bin/sh
# Zips the Windows programs with README.md, the licence and the manual pages
# rendered as plain text (CR LF line ends, as Windows text files have):
#   package_windows.sh <windows build dir> <output dir>
# writes <output dir>/zefpack-<version>-windows-x86_64.zip.
set -eu
build=$1 out=$2
version=$(sed -n 's/^project(zefpack VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=zefpack-$version-windows-x86_64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
cp "$build/zefpack.exe" "$build/zefunpack.exe" "$stage/"
sed 's/$/\r/' README.md > "$stage/README.md"
sed 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
for page in zefpack zefunpack; do
  # Plain ASCII without overstriking, 80 columns.
  LC_ALL=C.UTF-8 groff -man -Tascii -P-cbou -rLL=78n "man/$page.1" | sed 's/$/\r/' > "$stage/$page.txt"
done
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name")
rm -rf "$stage"
echo "$out/$name.zip"
