#!/bin/sh
# The programs of a build for another processor against the machine's own:
# for every input, the same section, and from every section (clean, with LF
# line ends, with blanks for "`" and trailing blanks stripped, cut short)
# the same decoded files, messages and exit status; on the other processor
# with the kernels it chooses and, where those are not the scalar reference,
# with the scalar reference too.
#   identity.sh <zefpack> <zefunpack> <cross build dir>
set -eu
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
pack=$(absolute "$1") unpack=$(absolute "$2") cross=$(absolute "$3")
[ -x "$cross/emulated" ] || { echo "FAIL: no emulated programs in $cross"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

chosen=$("$cross/emulated" "$cross/tests/unit_tests" --gtest_filter=EncodeLines.ChosenKernelIsUsable |
  sed -n 's/^kernels chosen for this processor: //p')
[ -n "$chosen" ] || { echo "FAIL: the unit tests do not say which kernels they chose"; exit 1; }
sets=$chosen
[ "$chosen" = scalar ] || sets="$chosen scalar"

# Inputs: sizes around a group and a line, a bigger random one, and the two
# ends of the mapping.
mkdir "$work/in"
for n in 0 1 3 44 45 46 1000 200000; do
  head -c $n /dev/urandom >"$work/in/random$n"
done
head -c 999 /dev/zero >"$work/in/zeros"
head -c 999 /dev/zero | tr '\0' '\377' >"$work/in/ones"

# decode <program...>: decodes the four sections of the input in one run, in
# a directory of its own; prints the messages, the status and the files.
decode() {
  out=$(mktemp -d "$work/dec.XXXXXX")
  cp "$work"/sections/*.zef "$out"
  (cd "$out" && { "$@" clean.zef lf.zef stripped.zef cut.zef >stdout 2>stderr; echo "status $?" >status; })
  for f in stdout stderr status clean lf stripped cut; do
    echo "== $f"
    [ ! -f "$out/$f" ] || cat "$out/$f"
  done
  rm -rf "$out"
}

count=0
for input in "$work"/in/*; do
  name=$(basename "$input")
  "$pack" clean <"$input" >"$work/native.zef"
  for kernels in $sets; do
    ZEF_KERNELS=$kernels "$cross/emulated" "$cross/zefpack" clean <"$input" >"$work/cross.zef" ||
      bad "$name: zefpack failed ($kernels kernels)"
    cmp -s "$work/native.zef" "$work/cross.zef" || bad "$name: another section ($kernels kernels)"
  done
  # The damaged sections, each naming a file of its own.
  rm -rf "$work/sections" && mkdir "$work/sections"
  cp "$work/native.zef" "$work/sections/clean.zef"
  tr -d '\r' <"$work/native.zef" | sed '1s/ clean$/ lf/' >"$work/sections/lf.zef"
  tr -d '\r' <"$work/native.zef" | sed '1s/ clean$/ stripped/; 2,$s/`/ /g; s/ *$//' \
    >"$work/sections/stripped.zef"
  head -c $(($(wc -c <"$work/native.zef") * 2 / 3)) "$work/native.zef" |
    sed '1s/ clean\r$/ cut\r/' >"$work/sections/cut.zef"
  want=$(decode "$unpack" | cksum)
  for kernels in $sets; do
    got=$(ZEF_KERNELS=$kernels decode "$cross/emulated" "$cross/zefunpack" | cksum)
    [ "$got" = "$want" ] || bad "$name: other decoded files or messages ($kernels kernels)"
  done
  count=$((count + 1))
done
[ $fail = 0 ] &&
  echo "identity: $count inputs, the same sections and decoded files as this build ($sets kernels)"
exit $fail
