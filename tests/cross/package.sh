#!/bin/sh
# The Debian package of a build for another processor: made by cpack, of the
# processor's Debian architecture, depending on the C library version its
# programs need, and its programs, unpacked, run under the emulator and give
# the machine's own program's section.
#   package.sh <cross build dir> <Debian architecture> <zefpack of this build>
set -eu
cross=$1 arch=$2 pack=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$cross" && cpack --config CPackConfig.cmake -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
set -- "$work"/pkg/zefpack_*.deb
[ $# = 1 ] && [ -f "$1" ] || { echo "FAIL: cpack made no single zefpack .deb: $*"; exit 1; }
deb=$1
got=$(dpkg-deb -f "$deb" Architecture)
[ "$got" = "$arch" ] || { echo "FAIL: $(basename "$deb") is for $got, not $arch"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -Eq '^libc6 \(>= 2\.[0-9]+\)$' ||
  { echo "FAIL: Depends: $depends (the C library's version, read from the programs)"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
head -c 5000 /dev/urandom >"$work/data"
"$pack" data <"$work/data" >"$work/native.zef"
"$cross/emulated" "$work/root/usr/bin/zefpack" data <"$work/data" >"$work/packaged.zef"
cmp "$work/native.zef" "$work/packaged.zef" || { echo "FAIL: the packaged zefpack differs"; exit 1; }
(cd "$work" && mkdir out && cd out && "$cross/emulated" "$work/root/usr/bin/zefunpack" ../native.zef)
cmp "$work/data" "$work/out/data" || { echo "FAIL: the packaged zefunpack differs"; exit 1; }
echo "$(basename "$deb"): $arch, $depends, its programs run under the emulator"
