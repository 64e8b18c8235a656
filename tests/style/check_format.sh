#!/bin/sh
# Fails when a C++ source of the repository differs from what clang-format
# makes of it with the repository's .clang-format.
set -eu
cd "$1"
command -v clang-format >/dev/null || { echo "FAIL: clang-format is not installed"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find format platform UNIX_UTL tests bench fuzz -name '*.cpp' -o -name '*.h')
fi
# shellcheck disable=SC2086 # one word per file name; the tree has no blanks in names
clang-format --dry-run --Werror $files
echo "clang-format: $(echo "$files" | wc -l) files formatted"
