#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `make install PREFIX=...` does,
# runs the installed programs and pages from there, checks that the library's
# files are there, then uninstalls from the manifest and checks that no file
# is left.
#   install_prefix.sh <build dir> <source dir>
set -euo pipefail
build=$1 src=$2
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Installed as make install installs, with its manifest.
manifest=$work/manifest
sh "$src/scripts/install.sh" "$build" "$prefix" "$manifest"

# Each a pattern that exactly one installed file matches; the library's
# directory is lib or the system's multiarch directory below it.
for f in bin/zefpack bin/zefunpack share/man/man1/zefpack.1.gz share/man/man1/zefunpack.1.gz \
  share/doc/zefpack/README.md share/doc/zefpack/changelog.gz share/doc/zefpack/copyright \
  include/zef.h 'lib*/libzef.a' 'lib*/pkgconfig/zef.pc' 'lib*/cmake/zef/zefConfig.cmake' \
  'lib*/cmake/zef/zefConfigVersion.cmake' 'lib*/cmake/zef/zefTargets.cmake' share/man/man3/zef.3.gz \
  share/doc/libzef-dev/copyright share/doc/libzef-dev/changelog.gz; do
  found=$(cd "$prefix" && find . -type f -path "./$f" | wc -l)
  [ "$found" = 1 ] || bad "$f: $found files installed, not one"
  # The manifest lists absolute paths; * matches across "/" as in find.
  pattern=$(printf '%s' "$prefix/$f" | sed 's/[.[\^$]/\\&/g; s/\*/.*/g')
  grep -qx "$pattern" "$manifest" || bad "$f missing from the install manifest"
done
for f in bin/zefpack bin/zefunpack; do
  [ -x "$prefix/$f" ] || bad "$f is not executable"
done
# Whatever lands in the prefix must be in the manifest, or uninstall leaves it.
while IFS= read -r f; do
  grep -qxF "$f" "$manifest" || bad "$f installed but not in the manifest"
done < <(find "$prefix" -type f -o -type l)

# The installed programs run from the prefix and carry a file both ways.
. "$(dirname "$0")/check_installed.sh"
check_installed "$prefix"

# "man zef_decode" finds the library's page through a link.
for call in zef_decode zef_decoder_init; do
  [ "$(readlink "$prefix/share/man/man3/$call.3.gz")" = zef.3.gz ] || bad "no link $call.3.gz to zef.3.gz"
done
# The library's page renders without warnings.
warnings=$(man --warnings -l "$prefix/share/man/man3/zef.3.gz" 2>&1 >/dev/null) || bad "man -l zef.3.gz exited with $?"
[ -z "$warnings" ] || bad "zef.3.gz warnings: $warnings"

cmake -DMANIFEST="$manifest" -P "$src/cmake/uninstall.cmake" >/dev/null
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || bad "left behind after uninstall: $left"
left=$(cd "$prefix" && find . -type d \( -path ./share/doc/zefpack -o -path ./share/doc/libzef-dev -o -path './lib*/cmake/zef' \))
[ -z "$left" ] || bad "directories of the project left behind after uninstall: $left"

# A staged install (DESTDIR) and its uninstall touch nothing under the
# prefix itself, whose files of the same names are someone else's.
real=$work/real stage=$work/stage
mkdir -p "$real/bin" "$real/share/doc/zefpack"
echo "the system's own" >"$real/bin/zefpack"
echo "the system's own" >"$real/share/doc/zefpack/README.md"
before=$(cd "$real" && find . -exec ls -ld {} + | sort)
DESTDIR=$stage sh "$src/scripts/install.sh" "$build" "$real" "$manifest"
[ -x "$stage$real/bin/zefpack" ] || bad "DESTDIR install: no $stage$real/bin/zefpack"
# Given another DESTDIR, uninstall refuses and removes nothing.
if cmake -DMANIFEST="$manifest" -DDESTDIR="$work/other" -P "$src/cmake/uninstall.cmake" >/dev/null 2>&1; then
  bad "uninstall with another DESTDIR than the install's went ahead"
fi
[ -x "$stage$real/bin/zefpack" ] || bad "uninstall with another DESTDIR removed a staged file"
# As make uninstall runs it, with DESTDIR given again or not.
for given in "$stage" ""; do
  DESTDIR=$stage sh "$src/scripts/install.sh" "$build" "$real" "$manifest"
  make -s -C "$src" uninstall MANIFEST_FILE="$manifest" DESTDIR="$given" >/dev/null
  left=$(cd "$stage" && find . -type f -o -type l)
  [ -z "$left" ] || bad "left behind in DESTDIR after uninstall (DESTDIR='$given'): $left"
  after=$(cd "$real" && find . -exec ls -ld {} + | sort)
  [ "$after" = "$before" ] || bad "uninstall of a DESTDIR install changed the prefix itself"
done

[ $fail = 0 ] && echo "installed into a fresh prefix, ran the programs, uninstalled cleanly; a DESTDIR install and uninstall left the prefix alone"
exit $fail
