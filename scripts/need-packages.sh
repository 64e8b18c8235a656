#!/bin/sh
# Installs the packages of the named groups in scripts/packages.txt that are
# missing, and only those:
#
#   sh scripts/need-packages.sh build [check ...]
#
# A group's heading may carry apt-get options for its packages
# ("[check] --no-install-recommends"); a group may have several headings.
# As root: one apt-get update, then apt-get install -y. Otherwise it stops at
# once with the command that would install them.
#
# Another package manager may hold the package system's locks (an unattended
# upgrade on a freshly started machine): then it waits for them, up to
# NEED_PACKAGES_LOCK_WAIT seconds (600 by default), and says so once.
set -eu
list=$(dirname "$0")/packages.txt

# "options|package" for every wanted package; options are "-" when none.
want=$(awk -v groups=" $* " '
  /^\[.*\]/ {
    group = substr($1, 2, length($1) - 2)
    options = NF > 1 ? $2 : "-"
    for (i = 3; i <= NF; i++) options = options "," $i
    next
  }
  /^#/ || NF == 0 { next }
  index(groups, " " group " ") { print options "|" $1 }' "$list")

missing=""
for entry in $want; do
  pkg=${entry#*|}
  # Only "installed" counts: a removed package may leave its settings behind.
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q ' installed$' ||
    missing="$missing $entry"
done
[ -z "$missing" ] && exit 0

names=""
for entry in $missing; do names="$names ${entry#*|}"; done
if [ "$(id -u)" != 0 ]; then
  echo "Missing packages:$names" >&2
  echo "Install them as root with:" >&2
  for options in $(for entry in $missing; do echo "${entry%%|*}"; done | sort -u); do
    pkgs=""
    for entry in $missing; do [ "${entry%%|*}" = "$options" ] && pkgs="$pkgs ${entry#*|}"; done
    [ "$options" = - ] && options="" || options=" $(echo "$options" | tr , ' ')"
    echo "  sudo apt-get update && sudo apt-get install -y$options$pkgs" >&2
  done
  exit 1
fi
if ! command -v apt-get >/dev/null; then
  echo "Missing packages:$names (and no apt-get to install them)" >&2
  exit 1
fi
echo "Installing:$names" >&2
export DEBIAN_FRONTEND=noninteractive

# The locks apt-get takes, where this machine's apt configuration puts them:
# the package lists' (apt-get update), dpkg's and the downloads' (install).
wait_limit=${NEED_PACKAGES_LOCK_WAIT:-600}
lists=/var/lib/apt/lists/ dpkg_status=/var/lib/dpkg/status archives=/var/cache/apt/archives/
eval "$(apt-config shell lists Dir::State::lists/d dpkg_status Dir::State::status/f archives Dir::Cache::archives/d)"
admin=$(dirname "$dpkg_status")
started=$(date +%s)
said=""

# The process holding a lock on the file $1, from /proc/locks: apt and dpkg
# lock with fcntl, which flock(1) cannot see, but a lock of any kind on these
# files is taken as the package system being busy. Nothing when it is free;
# -1 for a lock on an open file rather than by a process.
lock_holder() {
  [ -e "$1" ] && [ -r /proc/locks ] || return 0
  id=$(stat -c '%Hd %Ld %i' "$1" | { read -r major minor inode && printf '%02x:%02x:%s' "$major" "$minor" "$inode"; })
  # "1: POSIX ADVISORY WRITE <pid> <major>:<minor>:<inode> ..." (a waiter's
  # line has "->" before the kind).
  awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks
}

# Waits until none of the lock files given is held, saying once (for the whole
# run) who holds one; gives up after wait_limit seconds from the start.
wait_for_locks() {
  while :; do
    holder=""
    for lock in "$@"; do
      pid=$(lock_holder "$lock")
      [ -z "$pid" ] || { holder=$pid && break; }
    done
    [ -z "$holder" ] && return 0
    name=$(cat "/proc/$holder/comm" 2>/dev/null) && name="$name (process $holder)" || name="another program"
    if [ -z "$said" ]; then
      echo "Waiting for $name, which holds the package system's lock $lock (up to $wait_limit seconds)" >&2
      said=yes
    fi
    if [ $(($(date +%s) - started)) -ge "$wait_limit" ]; then
      echo "Gave up after $wait_limit seconds: $name still holds $lock" >&2
      exit 1
    fi
    sleep 2
  done
}

# Seconds left of the wait, for apt-get's own wait on dpkg's lock: it covers
# a package manager that takes the lock just after wait_for_locks saw it free.
time_left() {
  left=$((wait_limit - ($(date +%s) - started)))
  [ "$left" -gt 0 ] && echo "$left" || echo 0
}

# apt-get update does not wait for the lists' lock: wait, and try again
# while another package manager takes it first.
while :; do
  wait_for_locks "${lists}lock"
  apt-get update && break
  [ -n "$(lock_holder "${lists}lock")" ] || exit 1
done
# One apt-get install for each set of options.
for options in $(for entry in $missing; do echo "${entry%%|*}"; done | sort -u); do
  pkgs=""
  for entry in $missing; do [ "${entry%%|*}" = "$options" ] && pkgs="$pkgs ${entry#*|}"; done
  [ "$options" = - ] && options="" || options=$(echo "$options" | tr , ' ')
  wait_for_locks "${admin}/lock-frontend" "${admin}/lock" "${archives}lock"
  # shellcheck disable=SC2086 # one word per option and package
  apt-get -o DPkg::Lock::Timeout="$(time_left)" install -y $options $pkgs
done
