#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg -i, runs the installed
# programs and pages, removes it with dpkg -r and checks that nothing of it is
# left. The system must end as it began, also when a check fails midway:
# the package is purged on every way out, and a run killed before that is
# cleaned up by the next one.
#   deb_package.sh <build dir> <version>
# Exit status 77: skipped, with the reason printed.
set -euo pipefail
build=$1 version=$2
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package needs root (CI runs as root)"
command -v dpkg >/dev/null && command -v flock >/dev/null || skip "needs dpkg and flock"

# One run at a time on the whole machine: other build trees may be running
# their own make check.
lock=/run/lock/zefpack-deb-test.lock
[ -d /run/lock ] || lock=/tmp/zefpack-deb-test.lock
exec 9>"$lock"
flock -w 600 9 || { echo "FAIL: another run still holds $lock after 10 minutes"; exit 1; }

# dpkg takes the package system's lock, which apt-get running elsewhere on the
# machine may hold for minutes: wait for it, up to 10 minutes, rather than
# fail. Any other failure is reported at once, with dpkg's output.
dpkg_waiting() {
  local out i
  for i in $(seq 120); do
    out=$(dpkg "$@" 2>&1) && return 0
    grep -q 'locked by another process' <<<"$out" || { printf '%s\n' "$out"; return 1; }
    [ "$i" != 1 ] || echo "dpkg $1: the package system is locked by another process; waiting"
    sleep 5
  done
  printf '%s\n' "$out"
  return 1
}

marker=/var/lib/zefpack-deb-test.installed
status() { dpkg-query -W -f='${db:Status-Status}' zefpack 2>/dev/null || true; }
purge() { [ "$(status)" = "" ] || [ "$(status)" = not-installed ] || dpkg_waiting --purge zefpack >/dev/null; }
if [ -e "$marker" ]; then
  echo "a run before this one stopped with the package installed: purging it"
  purge
  rm -f "$marker"
fi
state=$(status)
[ -z "$state" ] || [ "$state" = not-installed ] ||
  skip "a zefpack package is already installed here ($state); it is not touched"

work=$(mktemp -d)
cleanup() {
  if [ -e "$marker" ]; then purge && rm -f "$marker"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
fail=0
bad() { echo "FAIL: $*"; fail=1; }

(cd "$build" && cpack --config CPackConfig.cmake -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=("$work"/pkg/*.deb)
[ ${#deb[@]} = 1 ] && [ -f "${deb[0]}" ] || { echo "FAIL: cpack made no single .deb: ${deb[*]}"; exit 1; }
deb=${deb[0]}
[ "$(dpkg-deb -f "$deb" Package)" = zefpack ] || bad "package name is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "package version is $(dpkg-deb -f "$deb" Version)"

# What the package holds, and what of it is already on the system: a file
# that is there would be overwritten and then removed, so the test stops.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' >"$work/contents"
files=() new_dirs=()
while IFS= read -r p; do
  case $p in
    / | "") ;;
    */) [ -d "$p" ] || new_dirs+=("${p%/}") ;;
    *)
      files+=("$p")
      [ ! -e "$p" ] || skip "$p exists already; installing the package would replace it"
      ;;
  esac
done <"$work/contents"
for f in /usr/bin/zefpack /usr/bin/zefunpack /usr/share/man/man1/zefpack.1.gz \
  /usr/share/man/man1/zefunpack.1.gz /usr/share/doc/zefpack/README.md /usr/share/doc/zefpack/copyright; do
  printf '%s\n' "${files[@]}" | grep -qxF "$f" || bad "the package lacks $f"
done

touch "$marker"
dpkg_waiting -i "$deb" >"$work/dpkg.log" || { cat "$work/dpkg.log"; echo "FAIL: dpkg -i"; exit 1; }
[ "$(status)" = installed ] || bad "after dpkg -i the package is '$(status)'"

. "$(dirname "$0")/check_installed.sh"
check_installed /usr

dpkg_waiting -r zefpack >"$work/dpkg.log" || { cat "$work/dpkg.log"; bad "dpkg -r"; }
state=$(status)
[ -z "$state" ] || [ "$state" = not-installed ] || bad "after dpkg -r the package is '$state'"
for p in "${files[@]}" "${new_dirs[@]}"; do
  [ ! -e "$p" ] || bad "$p left behind by dpkg -r"
done
[ $fail = 1 ] || rm -f "$marker"

[ $fail = 0 ] && echo "$(basename "$deb") installed, ran, and was removed cleanly"
exit $fail
