#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `make install PREFIX=...` does,
# runs the installed programs and pages from there, then uninstalls from the
# manifest and checks that no file is left.
#   install_prefix.sh <build dir> <source dir>
set -euo pipefail
build=$1 src=$2
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Every install rule is in the default component; installing it by name
# writes its manifest to install_manifest_Unspecified.txt, so that a
# manifest kept from the user's own install is not overwritten.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
manifest=$build/install_manifest_Unspecified.txt

for f in bin/zefpack bin/zefunpack share/man/man1/zefpack.1.gz share/man/man1/zefunpack.1.gz \
  share/doc/zefpack/README.md share/doc/zefpack/changelog.gz share/doc/zefpack/copyright; do
  [ -f "$prefix/$f" ] || bad "$f not installed"
  grep -qxF "$prefix/$f" "$manifest" || bad "$f missing from the install manifest"
done
for f in bin/zefpack bin/zefunpack; do
  [ -x "$prefix/$f" ] || bad "$f is not executable"
done
# Whatever lands in the prefix must be in the manifest, or uninstall leaves it.
while IFS= read -r f; do
  grep -qxF "$f" "$manifest" || bad "$f installed but not in the manifest"
done < <(find "$prefix" -type f)

# The installed programs run from the prefix and carry a file both ways.
. "$(dirname "$0")/check_installed.sh"
check_installed "$prefix"

cmake -DMANIFEST="$manifest" -P "$src/cmake/uninstall.cmake" >/dev/null
left=$(find "$prefix" -type f)
[ -z "$left" ] || bad "left behind after uninstall: $left"
[ ! -e "$prefix/share/doc/zefpack" ] || bad "share/doc/zefpack left behind after uninstall"
rm -f "$manifest"

[ $fail = 0 ] && echo "installed into a fresh prefix, ran the programs, uninstalled cleanly"
exit $fail
