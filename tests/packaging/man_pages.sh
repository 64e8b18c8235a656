#!/usr/bin/env bash
# The manual pages render without a single groff warning, through groff
# itself and through man(1) as a user reads them, and show the version that
# the build carries; the newest CHANGELOG entry is for that version. No
# words run together where the source has them apart. The library's page
# documents every name of the public header.
#   man_pages.sh <source dir> <version>
set -euo pipefail
src=$1 version=$2
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
fail=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
bad() { echo "FAIL: $*"; fail=1; }

# Words that the rendered page shows but its source never spells: words run
# together, as when a line of an alternating-font macro (.RB, .BR, .IR, ...)
# holds unquoted words, which it joins with no blank between them. Font
# changes and \& join letters in the source too; every other escape stands
# for a character that is no letter. The words of the page frame (the header
# and footer that man adds) are allowed.
words() { LC_ALL=C grep -oE '[A-Za-z]+' | tr 'A-Z' 'a-z' | sort -u; }
frame=$(printf '.TH X 1\n.SH N\nx\n' | man --nh -l - 2>/dev/null | words)
run_together() {
  local spelt shown
  spelt=$(sed -E 's/\\f(\(..|\[[^]]*\]|.)//g; s/\\[&%]//g; s/\\(\(..|\*\(..|\*\[[^]]*\]|\*.|\[[^]]*\]|.)/ /g' "$1" | words)
  shown=$(man --nh -l "$1" 2>/dev/null | words)
  comm -23 <(echo "$shown") <(printf '%s\n' "$spelt" "$frame" | sort -u)
}

for file in "$src/man/zefpack.1" "$src/man/zefunpack.1" "$src/man/zef.3"; do
  joined=$(run_together "$file")
  [ -z "$joined" ] || bad "${file##*/}: words run together as the page shows them:"$'\n'"$joined"
done

for page in zefpack zefunpack; do
  file=$src/man/$page.1
  # -ww turns on every warning, -z discards the output: only warnings remain.
  warnings=$(groff -man -Tutf8 -ww -z "$file" 2>&1) || bad "$page: groff exited with $?"
  [ -z "$warnings" ] || bad "$page: groff warnings:"$'\n'"$warnings"

  out=$(man --warnings -l "$file" 2>"$err") || bad "$page: man -l exited with $?"
  [ -s "$err" ] && bad "$page: man -l warnings:"$'\n'"$(cat "$err")"
  grep -q "^NAME" <<<"$out" || bad "$page: man -l shows no NAME section"
  for section in SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT EXAMPLES DIAGNOSTICS "DOS NOTES" "SEE ALSO"; do
    grep -q "^$section\$" <<<"$out" || bad "$page: no $section section"
  done

  th=$(grep -m1 '^\.TH ' "$file")
  grep -qF "\"zefpack $version\"" <<<"$th" || bad "$page: .TH line '$th' does not show version $version"
done

# The library's page: clean, and every name of zef.h documented in it (the
# functions, types, result values and macros; not the private members of the
# state structures).
page=$src/man/zef.3
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || bad "zef.3: groff exited with $?"
[ -z "$warnings" ] || bad "zef.3: groff warnings:"$'\n'"$warnings"
out=$(man --warnings -l "$page" 2>"$err") || bad "zef.3: man -l exited with $?"
[ -s "$err" ] && bad "zef.3: man -l warnings:"$'\n'"$(cat "$err")"
for section in NAME LIBRARY SYNOPSIS DESCRIPTION "RETURN VALUE" EXAMPLES "SEE ALSO"; do
  grep -q "^$section\$" <<<"$out" || bad "zef.3: no $section section"
done
grep -qF "\"zefpack $version\"" <<<"$(grep -m1 '^\.TH ' "$page")" || bad "zef.3: .TH line does not show version $version"
code=$(grep -v '^ *[/*]' "$src/include/zef.h" | sed 's|/\*.*||')
functions=$(grep -oE '\bzef_[a-z_]+\(' <<<"$code" | tr -d '(' | sort -u)
names=$( {
  echo "$functions"
  grep -oE '^\} zef_[a-z_]+;|^enum zef_[a-z_]+' <<<"$code" | grep -oE 'zef_[a-z_]+'
  grep -oE '^ *(#define )?ZEF_[A-Z0-9_]+' <<<"$code" | grep -oE 'ZEF_[A-Z0-9_]+' | grep -vx ZEF_H
} | sort -u)
[ "$(wc -l <<<"$names")" -ge 30 ] || bad "found only these names in zef.h: $names"
missing=$(while read -r name; do grep -qw -- "$name" <<<"$out" || echo "$name"; done <<<"$names")
[ -z "$missing" ] || bad "zef.3 does not document:"$'\n'"$missing"
# Each function has its own line in the NAME section, so that man finds it.
name_section=$(sed -n '/^NAME$/,/^[A-Z]/p' <<<"$out")
for name in $functions; do
  grep -qw "$name" <<<"$name_section" || bad "zef.3: $name is not in the NAME section"
done

newest=$(grep -m1 '^## \[' "$src/CHANGELOG.md" || true)
[[ $newest == "## [$version]"* ]] || bad "the newest CHANGELOG.md entry is '$newest', not version $version"

[ $fail = 0 ] && echo "manual pages render cleanly and show version $version"
exit $fail
