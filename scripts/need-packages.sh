#!/bin/sh
# Installs the packages of the named groups in scripts/packages.txt that are
# missing, and only those:
#
#   sh scripts/need-packages.sh build [check ...]
#
# As root: one apt-get update, then apt-get install -y. Otherwise it stops at
# once with the command that would install them.
set -eu
list=$(dirname "$0")/packages.txt

want=$(awk -v groups=" $* " '
  /^\[.*\]$/ { group = substr($0, 2, length($0) - 2); next }
  /^#/ || NF == 0 { next }
  index(groups, " " group " ") { print $1 }' "$list")

missing=""
for pkg in $want; do
  # Only "installed" counts: a removed package may leave its settings behind.
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q ' installed$' ||
    missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them as root with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
  exit 1
fi
if ! command -v apt-get >/dev/null; then
  echo "Missing packages:$missing (and no apt-get to install them)" >&2
  exit 1
fi
echo "Installing:$missing" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086 # one word per package
apt-get install -y $missing
