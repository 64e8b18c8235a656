#!/bin/sh
# Runs every fuzz target of a fuzz build for the given number of seconds
# (any single input that takes over 10 s counts as a hang, a finding),
# one after the other, and ends with a table of the executions each reached.
# New inputs collect in the build's corpus directory; findings are written
# to the build's artifacts directory and make the run fail.
set -u
build=$1
seconds=${2:-60}
src=$(cd "$(dirname "$0")" && pwd)
out="$build/fuzz"
mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"
summary=""
failed=0
# Each line of targets.txt: a target's name, then its extra options.
while read -r t options; do
  mkdir -p "$out/corpus/$t"
  kept=""
  [ -d "$src/regressions/$t" ] && kept="$src/regressions/$t"
  echo "== fuzz_$t for $seconds s"
  # shellcheck disable=SC2086 # options and kept split into words on purpose
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -error_exitcode=1 -print_final_stats=1 $options \
    -artifact_prefix="$out/artifacts/$t-" \
    "$out/corpus/$t" "$src/corpus/$t" $kept > "$out/logs/$t.log" 2>&1 < /dev/null
  status=$?
  tail -n 6 "$out/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -n 1)
  if [ $status -ne 0 ]; then
    failed=1
    summary="$summary$(printf '%-16s %12s  FINDING (see %s)' "$t" "${runs:-?}" "$out/logs/$t.log")\n"
  else
    summary="$summary$(printf '%-16s %12s  no finding' "$t" "${runs:-?}")\n"
  fi
done < "$out/targets.txt"
echo "== executions in $seconds s per target"
printf "$summary"
exit $failed
