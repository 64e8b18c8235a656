#!/bin/sh
# The programs need the C library and nothing else, as the README promises
# and the Debian package's Depends (computed from them) shows: no C++ runtime,
# whatever a change in the code pulls in.
#   c_library_only.sh <program>...
set -eu
fail=0
for program in "$@"; do
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$needed" ] || { echo "FAIL: $program: readelf found no NEEDED entry"; fail=1; continue; }
  others=$(echo "$needed" | grep -v '^libc\.so\.' || true)
  if [ -n "$others" ]; then
    echo "FAIL: $program needs more than the C library:" $others
    fail=1
  else
    echo "$(basename "$program"): $needed"
  fi
done
exit $fail
