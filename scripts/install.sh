#!/bin/sh
# Installs a build's programs and library under a prefix, as `make install`
# does, and writes the manifest of what this install put where for
# `make uninstall`. DESTDIR, when set, is a staging directory that the
# files go below (prefix and all), as packaging tools use it.
#   install.sh <build dir> <prefix> <manifest to write>
set -eu
build=$1 prefix=$2 manifest=$3
dest=${DESTDIR:-}
case $dest in
'' | /*) ;;
*) dest=$(pwd)/$dest ;;
esac
: >"$manifest.new"
# Each component writes a manifest of its own (install_manifest_<component>.txt),
# so that one kept from an install of the whole build is not overwritten.
for component in programs development; do
  DESTDIR=$dest cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
  # cmake lists the files under the prefix as if DESTDIR were not there:
  # what this install wrote is under DESTDIR, and only that may go at
  # uninstall. (A manifest does not end in a line feed.)
  { cat "$build/install_manifest_$component.txt" && echo; } |
    D=$dest awk 'NF { print ENVIRON["D"] $0 }' >>"$manifest.new"
  rm -f "$build/install_manifest_$component.txt"
done
mv "$manifest.new" "$manifest"
