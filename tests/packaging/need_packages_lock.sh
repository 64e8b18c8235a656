#!/usr/bin/env bash
# scripts/need-packages.sh while another package manager holds the package
# system's locks: it waits for them, says so once, then installs; and gives
# up with a clear message when they are held too long. Nothing of the machine
# changes: apt works on a scratch copy of its state (APT_CONFIG), with no
# package source, and dpkg-query looks at an empty database (DPKG_ADMINDIR),
# so that the packages of the "build" group seem missing to the script while
# apt finds them installed: its install is a harmless "already the newest
# version".
#   need_packages_lock.sh <source dir>
# Exit status 77: skipped, with the reason printed.
set -euo pipefail
src=$1
export LC_ALL=C.UTF-8

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "the script installs only as root (CI runs as root)"
command -v apt-get >/dev/null || skip "needs apt-get"
[ -r /proc/locks ] || skip "needs /proc/locks"
python=$(command -v python3) || skip "needs python3 to hold a lock as apt does (fcntl)"

work=$(mktemp -d)
holders=()
cleanup() {
  local pid
  for pid in "${holders[@]}" ${run:-}; do kill "$pid" 2>/dev/null || true; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

apt=$work/apt
mkdir -p "$apt"/{state/lists/partial,cache/archives/partial,parts,sources.d,preferences.d,log} "$work/empty_admin"
cp /var/lib/dpkg/status "$apt/state/status"
cat >"$apt/apt.conf" <<EOF
Dir::State "$apt/state";
Dir::State::status "$apt/state/status";
Dir::Cache "$apt/cache";
Dir::Log "$apt/log";
Dir::Etc::main "/dev/null";
Dir::Etc::parts "$apt/parts";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$apt/sources.d";
Dir::Etc::preferencesparts "$apt/preferences.d";
EOF
export APT_CONFIG=$apt/apt.conf DPKG_ADMINDIR=$work/empty_admin
for p in cmake make g++; do
  grep -qx "Package: $p" "$apt/state/status" || skip "$p is not installed here"
done

# Holds an fcntl lock on $1, as apt and dpkg lock, until killed; returns once
# the lock is held, with the holder's process id in $holder.
hold() {
  local said=$work/held.${#holders[@]} _
  "$python" -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(3600)' "$1" >"$said" &
  holder=$!
  holders+=("$holder")
  for _ in $(seq 300); do
    [ -s "$said" ] && return 0
    sleep 0.1
  done
  echo "FAIL: could not hold $1"
  exit 1
}
# Waits up to a minute for the script's output to match $1.
await() {
  local _
  for _ in $(seq 600); do
    grep -q "$1" "$work/out" && return 0
    kill -0 "$run" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$1" "$work/out"
}
running() { sleep 2 && kill -0 "$run" 2>/dev/null; }

# Both locks held: the update waits for the lists' lock, the install for
# dpkg's, each released only once the script is seen waiting for it; the
# waiting is said once.
hold "$apt/state/lists/lock" && lists_holder=$holder
hold "$apt/state/lock-frontend" && dpkg_holder=$holder
sh "$src/scripts/need-packages.sh" build >"$work/out" 2>&1 &
run=$!
await "^Waiting for python3 (process $lists_holder), which holds the package system's lock $apt/state/lists/lock" ||
  bad "no word of waiting for the lists' lock"
running || bad "the script did not wait for the lists' lock"
kill "$lists_holder"
await "^Reading package lists" || bad "apt-get update did not run once the lists' lock was free"
running || bad "the script did not wait for dpkg's lock"
grep -q "already the newest version" "$work/out" && bad "apt-get install ran while dpkg's lock was held"
kill "$dpkg_holder"
status=0
wait "$run" || status=$?
[ $status = 0 ] || bad "need-packages exited with $status once the locks were free"
waits=$(grep -c "^Waiting for" "$work/out" || true)
[ "$waits" = 1 ] || bad "the waiting was said $waits times, not once"
grep -q "cmake is already the newest version" "$work/out" || bad "apt-get install did not run"
! grep -qi "could not get lock" "$work/out" || bad "apt-get met a held lock"
[ $fail = 0 ] || { echo "need-packages said:"; cat "$work/out"; }

# Held longer than the script waits, here with flock(1), which apt would not
# even notice: it gives up with a message and status 1.
exec 8<>"$apt/state/lock-frontend"
flock 8
status=0
NEED_PACKAGES_LOCK_WAIT=2 sh "$src/scripts/need-packages.sh" build 8>&- >"$work/out" 2>&1 || status=$?
out=$(cat "$work/out")
[ $status = 1 ] || bad "need-packages exited with $status, not 1, on a lock held too long: $out"
grep -q "^Gave up after 2 seconds: .* still holds $apt/state/lock-frontend\$" <<<"$out" ||
  bad "no message on giving up: $out"
! grep -q "already the newest version" <<<"$out" || bad "apt-get install ran although the lock was held: $out"

[ $fail = 0 ] && echo "need-packages waited for the held locks, said so once, and gave up on one held too long"
exit $fail
