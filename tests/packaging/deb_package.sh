#!/usr/bin/env bash
# Builds the Debian packages (the programs, and the library for developers),
# installs them with dpkg -i, runs the installed programs and pages, builds
# the example on the installed library, removes them with dpkg -r and checks
# that nothing of them is left. The system must end as it began, also when a
# check fails midway: the packages are purged on every way out, and a run
# killed before that is cleaned up by the next one.
#   deb_package.sh <build dir> <version> <source dir>
# Exit status 77: skipped, with the reason printed.
set -euo pipefail
build=$1 version=$2 src=$3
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
packages=(zefpack libzef-dev)
status() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true; }
installed() { local s; s=$(status "$1"); [ -n "$s" ] && [ "$s" != not-installed ]; }
purge() {
  local p
  for p in "${packages[@]}"; do
    if installed "$p"; then dpkg_waiting --purge "$p" >/dev/null; fi
  done
}
if [ -e "$marker" ]; then
  echo "a run before this one stopped with the packages installed: purging them"
  purge
  rm -f "$marker"
fi
for p in "${packages[@]}"; do
  ! installed "$p" || skip "a $p package is already installed here ($(status "$p")); it is not touched"
done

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
debs=()
for p in "${packages[@]}"; do
  deb=("$work/pkg/${p}_"*.deb)
  [ -f "${deb[0]}" ] || { echo "FAIL: cpack made no package $p: $(ls "$work/pkg")"; exit 1; }
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || bad "$p: package version is $(dpkg-deb -f "$deb" Version)"
  debs+=("$deb")
done
[ "$(ls "$work/pkg"/*.deb | wc -l)" = ${#packages[@]} ] || bad "cpack made other packages: $(ls "$work/pkg")"

# What the packages hold, and what of it is already on the system: a file
# that is there would be overwritten and then removed, so the test stops.
for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|'; done | sort -u >"$work/contents"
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
  /usr/share/man/man1/zefunpack.1.gz /usr/share/doc/zefpack/README.md /usr/share/doc/zefpack/copyright \
  /usr/include/zef.h /usr/share/man/man3/zef.3.gz /usr/share/doc/libzef-dev/copyright; do
  printf '%s\n' "${files[@]}" | grep -qxF "$f" || bad "the packages lack $f"
done

touch "$marker"
dpkg_waiting -i "${debs[@]}" >"$work/dpkg.log" || { cat "$work/dpkg.log"; echo "FAIL: dpkg -i"; exit 1; }
for p in "${packages[@]}"; do
  [ "$(status "$p")" = installed ] || bad "after dpkg -i $p is '$(status "$p")'"
done

. "$(dirname "$0")/check_installed.sh"
check_installed /usr

# The example, built as a user of the installed library builds it: no path
# given, pkg-config finds zef.pc where the system keeps it.
mkdir "$work/example"
if cc -std=c99 -Wall -Wextra -pedantic -Werror "$src/examples/encode_decode.c" \
  $(pkg-config --cflags --libs zef) -o "$work/example/encode_decode" >"$work/cc.log" 2>&1; then
  out=$("$work/example/encode_decode") || bad "the example built on the installed package failed: $out"
else
  cat "$work/cc.log"
  bad "the example does not build on the installed package"
fi

dpkg_waiting -r "${packages[@]}" >"$work/dpkg.log" || { cat "$work/dpkg.log"; bad "dpkg -r"; }
for p in "${packages[@]}"; do
  ! installed "$p" || bad "after dpkg -r $p is '$(status "$p")'"
done
for p in "${files[@]}" "${new_dirs[@]}"; do
  [ ! -e "$p" ] || bad "$p left behind by dpkg -r"
done
[ $fail = 1 ] || rm -f "$marker"

[ $fail = 0 ] && echo "$(cd "$work/pkg" && echo *.deb) installed, ran, and were removed cleanly"
exit $fail
