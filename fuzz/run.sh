#!/bin/sh
# Runs every fuzz target of a fuzz build for the given number of seconds,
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
for t in $(cat "$out/targets.txt"); do
  mkdir -p "$out/corpus/$t"
  kept=""
  [ -d "$src/regressions/$t" ] && kept="$src/regressions/$t"
  echo "== fuzz_$t for $seconds s"
  "$out/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t-" \
    "$out/corpus/$t" "$src/corpus/$t" $kept > "$out/logs/$t.log" 2>&1
  status=$?
  tail -n 12 "$out/logs/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -n 1)
  if [ $status -ne 0 ]; then
    failed=1
    summary="$summary$(printf '%-16s %12s  FINDING (see %s)' "$t" "${runs:-?}" "$out/logs/$t.log")\n"
  else
    summary="$summary$(printf '%-16s %12s  no finding' "$t" "${runs:-?}")\n"
  fi
done
echo "== executions in $seconds s per target"
printf "$summary"
exit $failed
