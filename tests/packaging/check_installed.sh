# Sourced by the install tests: runs the programs and pages installed under a
# prefix. Needs $work (a scratch directory) and bad() from the caller.
#   check_installed <prefix>
check_installed() {
  local prefix=$1 help out page warnings i
  help=$("$prefix/bin/zefpack" -h)
  [ "$(head -n1 <<<"$help")" = "Program performs zefwrap on a file." ] || bad "zefpack -h printed: $help"
  help=$("$prefix/bin/zefunpack" -h)
  [ "$(head -n1 <<<"$help")" = "Program performs zefunpack on files." ] || bad "zefunpack -h printed: $help"

  # Every byte value (CR, LF, Ctrl-Z and NUL included), doubled up to 128 KiB,
  # carried both ways by the installed programs.
  mkdir "$work/send" "$work/receive"
  local bytes= oct
  for i in $(seq 0 255); do printf -v oct '\\%03o' "$i" && bytes+=$oct; done
  printf "$bytes" >"$work/send/data.bin"
  for i in $(seq 9); do cat "$work/send/data.bin" "$work/send/data.bin" >"$work/send/x" && mv "$work/send/x" "$work/send/data.bin"; done
  (cd "$work/send" && "$prefix/bin/zefpack" data.bin data.bin data.zef) || bad "zefpack failed"
  out=$(cd "$work/receive" && "$prefix/bin/zefunpack" ../send/data.zef) || bad "zefunpack failed: $out"
  [ "$out" = "Working with ../send/data.zef" ] || bad "zefunpack printed: $out"
  cmp "$work/send/data.bin" "$work/receive/data.bin" || bad "round trip through the installed programs differs"

  # The installed, compressed pages render without warnings.
  for page in zefpack zefunpack; do
    warnings=$(man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null) || bad "man -l $page exited with $?"
    [ -z "$warnings" ] || bad "$page.1.gz warnings: $warnings"
  done
}
