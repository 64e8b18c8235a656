#!/usr/bin/env bash
# Checks the Debian packages (the programs, and the library for developers)
# that deb_build.sh made, without installing them into the running system: their
# fields (the programs need the C library alone), their files (all under
# /usr), and, unpacked with dpkg-deb into a scratch root, the programs and
# pages run from there and the example builds on the library for developers
# through pkg-config and find_package(zef). Nothing is installed, so the
# machine ends as it began and other builds never see these files in /usr.
#   deb_package.sh <directory of the packages> <version> <source dir>
# Exit status 77: skipped, with the reason printed.
set -euo pipefail
debs_dir=$1 version=$2 src=$3
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat

skip() { echo "SKIP: $*"; exit 77; }
command -v dpkg-deb >/dev/null && command -v pkg-config >/dev/null || skip "needs dpkg-deb and pkg-config"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

packages=(zefpack libzef-dev)
debs=()
for p in "${packages[@]}"; do
  deb=("$debs_dir/${p}_"*.deb)
  [ -f "${deb[0]}" ] || { echo "FAIL: cpack made no package $p: $(ls "$debs_dir")"; exit 1; }
  debs+=("${deb[0]}")
done
[ "$(ls "$debs_dir"/*.deb | wc -l)" = ${#packages[@]} ] || bad "cpack made other packages: $(ls "$debs_dir")"

# The fields dpkg and apt go by.
arch=$(dpkg --print-architecture)
field() { dpkg-deb -f "$1" "$2"; }
for deb in "${debs[@]}"; do
  p=$(field "$deb" Package)
  [ "$(field "$deb" Version)" = "$version" ] || bad "$p: package version is $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = "$arch" ] || bad "$p: architecture is $(field "$deb" Architecture), not $arch"
  for f in Maintainer Description Section; do
    [ -n "$(field "$deb" $f)" ] || bad "$p: no $f field"
  done
done
# The programs need the C library and nothing else: Depends names libc6 (with
# the version their symbols need) and no other library, the C++ run time
# least of all; the ELF files agree.
depends=$(field "${debs[0]}" Depends)
[[ $depends =~ ^libc6\ \(\>=\ [0-9.]+\)$ ]] || bad "zefpack depends on '$depends', not on libc6 alone"
# The library for developers is a static library: it needs nothing at run time.
dev_depends=$(field "${debs[1]}" Depends)
[[ $dev_depends != *libstdc++* ]] || bad "libzef-dev depends on '$dev_depends'"

# What the packages hold: every file below /usr, and those users reach.
for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|'; done | sort -u >"$work/contents"
outside=$(grep -v '^/usr/' "$work/contents" | grep -vx '/\|/usr/\?' || true)
[ -z "$outside" ] || bad "files outside /usr: $outside"
for f in /usr/bin/zefpack /usr/bin/zefunpack /usr/share/man/man1/zefpack.1.gz \
  /usr/share/man/man1/zefunpack.1.gz /usr/share/doc/zefpack/README.md /usr/share/doc/zefpack/copyright \
  /usr/include/zef.h /usr/share/man/man3/zef.3.gz /usr/share/doc/libzef-dev/copyright; do
  grep -qxF "$f" "$work/contents" || bad "the packages lack $f"
done

# Both packages unpacked into a scratch root, where they run as installed.
root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
sh "$(dirname "$0")/c_library_only.sh" "$root/usr/bin/zefpack" "$root/usr/bin/zefunpack" >"$work/needed" ||
  bad "the unpacked programs need more than the C library: $(cat "$work/needed")"
. "$(dirname "$0")/check_installed.sh"
check_installed "$root/usr"

# The example, built as a user of the library builds it, on the unpacked
# package and on nothing else: pkg-config sees only the package's zef.pc
# (which finds its prefix from its own place), CMake's find_package must
# settle on the package's files.
pc=$(cd "$root" && find usr -path '*/pkgconfig/zef.pc')
[ -n "$pc" ] || bad "libzef-dev has no zef.pc"
. "$(dirname "$0")/check_example.sh"
if [ -n "$pc" ]; then
  pc_dir=$root/$(dirname "$pc")
  flags=$(PKG_CONFIG_LIBDIR=$pc_dir pkg-config --cflags --libs zef) || bad "pkg-config does not read the package's zef.pc"
  include=$(PKG_CONFIG_LIBDIR=$pc_dir pkg-config --cflags-only-I zef | sed 's/^ *-I//; s/ *$//')
  [ "$(realpath -m "$include")" = "$(realpath -m "$root/usr/include")" ] || bad "pkg-config's flags lead elsewhere: $flags"
  if cc -std=c99 -Wall -Wextra -pedantic -Werror "$src/examples/encode_decode.c" $flags \
    -o "$work/by_pkg_config" >"$work/cc.log" 2>&1; then
    check_example pkg-config "$work/by_pkg_config"
  else
    cat "$work/cc.log"
    bad "the example does not build through pkg-config on the package"
  fi
fi
if cmake -S "$src/examples" -B "$work/by_cmake" -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/by_cmake" >>"$work/cmake.log" 2>&1; then
  found=$(sed -n 's/^zef_DIR:PATH=//p' "$work/by_cmake/CMakeCache.txt")
  [[ $found == "$root/usr/"*/cmake/zef ]] || bad "find_package(zef) found $found, not the package's"
  check_example find_package "$work/by_cmake/encode_decode"
else
  cat "$work/cmake.log"
  bad "the example does not build as a CMake project with find_package(zef) on the package"
fi

[ $fail = 0 ] && echo "$(cd "$debs_dir" && echo *.deb) checked and run unpacked, nothing installed"
exit $fail
