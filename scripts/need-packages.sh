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
apt-get update
# One apt-get install for each set of options.
for options in $(for entry in $missing; do echo "${entry%%|*}"; done | sort -u); do
  pkgs=""
  for entry in $missing; do [ "${entry%%|*}" = "$options" ] && pkgs="$pkgs ${entry#*|}"; done
  [ "$options" = - ] && options="" || options=$(echo "$options" | tr , ' ')
  # shellcheck disable=SC2086 # one word per option and package
  apt-get install -y $options $pkgs
done
