#!/usr/bin/env bash
# Builds the Debian packages once for the tests that check them
# (deb_package, deb_lintian): cpack's staging install walks the whole build
# tree, which takes longer than any one of those checks.
#   deb_build.sh <build dir> <directory for the packages>
set -euo pipefail
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack --config CPackConfig.cmake -B "$out" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=$(cd "$out" && echo *.deb)
echo "built $debs"
