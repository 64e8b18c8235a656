#!/bin/sh
# The programs of a build for another processor against the machine's own:
# for every input, the same section, and from every section (clean, with LF
# line ends, with blanks for "`" and trailing blanks stripped, cut short)
# the same decoded file, messages and exit status; on the other processor
# with its widest kernels and with the scalar reference.
#   identity.sh <zefpack> <zefunpack> <cross build dir>
set -eu
pack=$1 unpack=$2 cross=$3
[ -x "$cross/emulated" ] || { echo "FAIL: no emulated programs in $cross"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# Inputs: sizes around a group and a line, bigger random ones, and the two
# ends of the mapping.
mkdir "$work/in"
for n in 0 1 2 3 44 45 46 90 1000 200000; do
  head -c $n /dev/urandom >"$work/in/random$n"
done
head -c 999 /dev/zero >"$work/in/zeros"
head -c 999 /dev/zero | tr '\0' '\377' >"$work/in/ones"

# decode <section> <program...>: the decoded file, messages and status.
decode() {
  out=$(mktemp -d "$work/dec.XXXXXX")
  cp "$1" "$out/in.zef"
  shift
  (cd "$out" && { "$@" in.zef >stdout 2>stderr; echo "status $?" >status; })
  cat "$out/stdout" "$out/stderr" "$out/status"
  [ ! -f "$out/data.bin" ] || cat "$out/data.bin"
  rm -rf "$out"
}

count=0
for input in "$work"/in/*; do
  name=$(basename "$input")
  "$pack" data.bin <"$input" >"$work/native.zef"
  for kernels in "" scalar; do
    ZEF_KERNELS=$kernels "$cross/emulated" "$cross/zefpack" data.bin <"$input" >"$work/cross.zef" ||
      bad "$name: zefpack failed (kernels ${kernels:-default})"
    cmp -s "$work/native.zef" "$work/cross.zef" ||
      bad "$name: another section (kernels ${kernels:-default})"
  done
  tr -d '\r' <"$work/native.zef" >"$work/lf.zef"
  sed 's/`/ /g; s/ *$//' "$work/lf.zef" >"$work/stripped.zef"
  head -c $(($(wc -c <"$work/native.zef") * 2 / 3)) "$work/native.zef" >"$work/cut.zef"
  for section in native lf stripped cut; do
    want=$(decode "$work/$section.zef" "$unpack" | cksum)
    for kernels in "" scalar; do
      got=$(ZEF_KERNELS=$kernels decode "$work/$section.zef" "$cross/emulated" "$cross/zefunpack" |
        cksum)
      [ "$got" = "$want" ] || bad "$name, $section section: another result (kernels ${kernels:-default})"
    done
  done
  count=$((count + 1))
done
[ $fail = 0 ] && echo "identity: $count inputs, the same sections and decoded files as this build"
exit $fail
