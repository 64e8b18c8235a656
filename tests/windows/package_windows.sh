#!/bin/sh
# make package-windows's zip holds the two programs, README.md, WINDOWS.md, the licence
# and both manual pages as UTF-8 text, and nothing else.
#   package_windows.sh <source dir> <windows build dir> <version>
set -eu
src=$1 build=$2 version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$src"
sh scripts/package_windows.sh "$build" "$out" >/dev/null
dir=zefpack-$version-windows-x86_64
got=$(cd "$out" && cmake -E tar tf "$dir.zip" | sort | tr '\n' ' ')
want="$dir/ $dir/LICENSE.txt $dir/README.md $dir/WINDOWS.md $dir/zefpack.exe $dir/zefpack.txt $dir/zefunpack.exe $dir/zefunpack.txt "
[ "$got" = "$want" ] || { echo "FAIL: the zip holds: $got"; exit 1; }
mkdir "$out/x" && (cd "$out/x" && cmake -E tar xf "../$dir.zip")
cmp "$build/zefunpack.exe" "$out/x/$dir/zefunpack.exe"
tr -d '\r' <"$out/x/$dir/LICENSE.txt" | cmp - LICENSE || { echo "FAIL: LICENSE.txt is not LICENSE"; exit 1; }
grep -q "^NAME" "$out/x/$dir/zefunpack.txt" || { echo "FAIL: zefunpack.txt is no rendered page"; exit 1; }
if grep -q "$(printf '\b')" "$out/x/$dir/zefpack.txt"; then echo "FAIL: overstrikes in zefpack.txt"; exit 1; fi
# Every character of the pages survives: UTF-8 after a byte order mark, the
# superscript port names and the accented letters of the examples included.
for page in zefpack zefunpack; do
  [ "$(head -c 3 "$out/x/$dir/$page.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
    { echo "FAIL: $page.txt does not start with a UTF-8 byte order mark"; exit 1; }
done
for text in "résumé.pdf" "café" "superscript ¹, ² or ³"; do
  cat "$out/x/$dir/zefpack.txt" "$out/x/$dir/zefunpack.txt" | tr -s ' \r\n' '   ' | grep -q "$text" || { echo "FAIL: \"$text\" is lost in the rendered pages"; exit 1; }
done
echo "package_windows: $dir.zip as expected"
