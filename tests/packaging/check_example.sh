# Sourced by the package and library tests: runs a build of
# examples/encode_decode.c and checks what it says. Needs bad() from the
# caller.
#   check_example <what> <program>
check_example() {
  local what=$1 program=$2 out
  out=$("$program") || { bad "$what: the example failed: $out"; return; }
  grep -qx $'begin 644 sample.bin\r' <<<"$out" || bad "$what: no header line in: $out"
  grep -qx '39 bytes carried through [0-9]* characters of text and back' <<<"$out" ||
    bad "$what: the example said: $out"
}
