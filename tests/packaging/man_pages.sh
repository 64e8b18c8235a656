#!/usr/bin/env bash
# The manual pages render without a single groff warning, through groff
# itself and through man(1) as a user reads them, and show the version that
# the build carries; the newest CHANGELOG entry is for that version.
#   man_pages.sh <source dir> <version>
set -euo pipefail
src=$1 version=$2
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
fail=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
bad() { echo "FAIL: $*"; fail=1; }

for page in zefpack zefunpack; do
  file=$src/man/$page.1
  # -ww turns on every warning, -z discards the output: only warnings remain.
  warnings=$(groff -man -Tutf8 -ww -z "$file" 2>&1) || bad "$page: groff exited with $?"
  [ -z "$warnings" ] || bad "$page: groff warnings:"$'\n'"$warnings"

  out=$(man --warnings -l "$file" 2>"$err") || bad "$page: man -l exited with $?"
  [ -s "$err" ] && bad "$page: man -l warnings:"$'\n'"$(cat "$err")"
  grep -q "^NAME" <<<"$out" || bad "$page: man -l shows no NAME section"
  for section in SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES DIAGNOSTICS "DOS NOTES"; do
    grep -q "^$section\$" <<<"$out" || bad "$page: no $section section"
  done

  th=$(grep -m1 '^\.TH ' "$file")
  grep -qF "\"zefpack $version\"" <<<"$th" || bad "$page: .TH line '$th' does not show version $version"
done

newest=$(grep -m1 '^## \[' "$src/CHANGELOG.md" || true)
[[ $newest == "## [$version]"* ]] || bad "the newest CHANGELOG.md entry is '$newest', not version $version"

[ $fail = 0 ] && echo "manual pages render cleanly and show version $version"
exit $fail
