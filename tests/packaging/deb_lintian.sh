#!/usr/bin/env bash
# Has lintian check each Debian package that deb_build.sh made: not one
# error or warning, and no hardening tag even among the pedantic ones. Each package carries the licence as its copyright file,
# in Debian's machine-readable format and with LICENSE's text, and a change
# log that Debian's own parser reads, at the version of the build.
#   deb_lintian.sh <directory of the packages> <source dir> <version>
set -euo pipefail
debs_dir=$1 src=$2 version=$3
export LC_ALL=C.UTF-8
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed (scripts/packages.txt)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

debs=("$debs_dir"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack made no .deb"; exit 1; }

# LICENSE's text after its copyright line, as the copyright file must hold it.
license_text=$(sed '1,/^Copyright (c)/d' "$src/LICENSE" | sed '/./,$!d')
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  # Tags of every level are listed, the pedantic ones too; an error, a
  # warning or any hardening tag (the programs read strangers' text: stack
  # protector, fortified calls, read-only relocations bound at start) fails
  # the test.
  report=$(lintian --no-cfg --display-level '>=pedantic' "$deb" 2>&1) || true
  tags=$(grep -E '^[EW]: |^[A-Z]: [^ ]+: hardening-' <<<"$report" || true)
  [ -z "$tags" ] || bad "lintian on $name:"$'\n'"$report"

  rm -rf "$work/x" && dpkg-deb -x "$deb" "$work/x"
  # The hardening itself, read from each program: relocations read-only and
  # bound at start, a stack canary, the C library's checked calls.
  for prog in "$work"/x/usr/bin/*; do
    [ -f "$prog" ] || continue
    readelf -lW "$prog" | grep -q GNU_RELRO || bad "$name: ${prog##*/} has no read-only relocations"
    readelf -dW "$prog" | grep -qE 'BIND_NOW|FLAGS_1.* NOW' || bad "$name: ${prog##*/} is not bound at start"
    syms=$(readelf --dyn-syms -W "$prog")
    grep -q '__stack_chk_fail' <<<"$syms" || bad "$name: ${prog##*/} has no stack protector"
    checked=$(grep -oE '\b__[a-z0-9]+_chk@' <<<"$syms" || true)
    [ -n "$checked" ] || bad "$name: ${prog##*/} calls no checked function of the C library (not fortified)"
  done
  doc=$work/x/usr/share/doc/$name
  [ -f "$doc/copyright" ] || { bad "$name has no usr/share/doc/$name/copyright"; continue; }
  head -n1 "$doc/copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    bad "$name: copyright is not in the machine-readable format"
  grep -qxF 'License: Expat' "$doc/copyright" || bad "$name: copyright names no Expat (MIT) licence"
  grep -qxF "Copyright: $(sed -n 's/^Copyright (c) //p' "$src/LICENSE")" "$doc/copyright" ||
    bad "$name: copyright holder differs from LICENSE"
  body=$(sed -n '/^License: /,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
  [ "$body" = "$license_text" ] || bad "$name: the licence text differs from LICENSE"

  zcat "$doc/changelog.gz" >"$work/changelog" || bad "$name: no readable changelog.gz"
  got=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>&1) || bad "$name: dpkg-parsechangelog: $got"
  [ "$got" = "$version" ] || bad "$name: the change log's newest version is '$got', not $version"
done

[ $fail = 0 ] && echo "lintian accepts $(for d in "${debs[@]}"; do basename "$d"; done | tr '\n' ' ')"
exit $fail
