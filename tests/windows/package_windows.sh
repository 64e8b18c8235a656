#!/bin/sh
# make package-windows's zip holds the two programs, README.md, the licence
# and both manual pages as plain text, and nothing else.
#   package_windows.sh <source dir> <windows build dir> <version>
set -eu
src=$1 build=$2 version=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$src"
sh scripts/package_windows.sh "$build" "$out" >/dev/null
dir=zefpack-$version-windows-x86_64
got=$(cd "$out" && cmake -E tar tf "$dir.zip" | sort | tr '\n' ' ')
want="$dir/ $dir/LICENSE.txt $dir/README.md $dir/zefpack.exe $dir/zefpack.txt $dir/zefunpack.exe $dir/zefunpack.txt "
[ "$got" = "$want" ] || { echo "FAIL: the zip holds: $got"; exit 1; }
mkdir "$out/x" && (cd "$out/x" && cmake -E tar xf "../$dir.zip")
cmp "$build/zefunpack.exe" "$out/x/$dir/zefunpack.exe"
tr -d '\r' <"$out/x/$dir/LICENSE.txt" | cmp - LICENSE || { echo "FAIL: LICENSE.txt is not LICENSE"; exit 1; }
grep -q "^NAME" "$out/x/$dir/zefunpack.txt" || { echo "FAIL: zefunpack.txt is no rendered page"; exit 1; }
if grep -q "$(printf '\b')" "$out/x/$dir/zefpack.txt"; then echo "FAIL: overstrikes in zefpack.txt"; exit 1; fi
echo "package_windows: $dir.zip as expected"
