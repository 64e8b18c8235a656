#!/usr/bin/env bash
# Installs the library into a fresh prefix and builds examples/encode_decode.c
# against it as a user would, with `cc -std=c99 -Wall -Wextra -pedantic
# -Werror` through pkg-config and as a CMake project through
# find_package(zef), and runs both.
#   library_example.sh <source dir> <build dir> static
#       the library of the build (a static library): also checks that its
#       only global symbols are the functions of zef.h
#   library_example.sh <source dir> <build dir> shared
#       a tree of its own configured with -DBUILD_SHARED_LIBS=ON: also checks
#       the soname, that exactly the functions of zef.h are exported, and
#       that the examples run on the shared library
set -euo pipefail
src=$1 build=$2 kind=$3
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail=0
bad() { echo "FAIL: $*"; fail=1; }
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log"; echo "FAIL: $*"; exit 1; }; }

if [ "$kind" = shared ]; then
  build=$work/shared
  quiet cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DZEF_TESTS=OFF
  quiet cmake --build "$build" --target zef_installed compressed_docs -j 2
fi
quiet cmake --install "$build" --prefix "$prefix" --component development

pc=$(find "$prefix" -name zef.pc)
[ -n "$pc" ] || { echo "FAIL: no zef.pc installed"; exit 1; }
libdir=$(dirname "$(dirname "$pc")")
export PKG_CONFIG_PATH=${pc%/zef.pc}

# The functions zef.h declares, which each library exports and nothing else.
declared=$(grep -v '^ *[/*]' "$src/include/zef.h" | grep -oE '\bzef_[a-z_]+\(' | tr -d '(' | sort -u)
[ -n "$declared" ] || bad "found no function in zef.h"

# The shared library: its soname, the names it exports, and no static one.
if [ "$kind" = shared ]; then
  [ -f "$libdir/libzef.so.1" ] && [ -L "$libdir/libzef.so" ] || bad "libzef.so.1 and the link libzef.so not installed"
  [ ! -e "$libdir/libzef.a" ] || bad "a static library beside the shared one"
  soname=$(readelf -d "$libdir/libzef.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = libzef.so.1 ] || bad "soname is '$soname', not libzef.so.1"
  # zef.h's functions against the symbols the library exports.
  exported=$(nm -D --defined-only "$libdir/libzef.so" | awk '$2 ~ /^[TDBRVW]$/ && $3 != "ZEF_1" {sub(/@.*/, "", $3); print $3}' | sort -u)
  [ "$declared" = "$exported" ] ||
    bad "exported symbols differ from zef.h's functions:"$'\n'"$(diff <(echo "$declared") <(echo "$exported"))"
fi

# The static library: its global symbols are the functions of zef.h, so that a
# C++ program may define a function of its own under any name the codec uses
# inside (decode_line here) and still link.
if [ "$kind" = static ]; then
  archive=$libdir/libzef.a
  globals=$(nm -g --defined-only "$archive" | awk 'NF == 3 {print $3}' | sort -u)
  [ "$declared" = "$globals" ] ||
    bad "libzef.a's global symbols differ from zef.h's functions:"$'\n'"$(diff <(echo "$declared") <(echo "$globals"))"
  cat >"$work/clash.cpp" <<'CPP'
#include <cstddef>
#include <cstdio>
#include <zef.h>
size_t decode_line(const char*, size_t len, unsigned char*) { return len; }
int main() {
  char text[128];
  size_t n = zef_encode_all("a", 0644, "abc", 3, text, sizeof text);
  std::printf("%zu %zu\n", n, decode_line(text, 2, nullptr));
  return n == 0;
}
CPP
  c++ -I"$prefix/include" "$work/clash.cpp" "$archive" -o "$work/clash" >"$work/log" 2>&1 &&
    "$work/clash" >/dev/null || { cat "$work/log"; bad "a C++ program with its own decode_line does not link with libzef.a"; }
fi

. "$(dirname "$0")/check_example.sh"
check_run() {
  local what=$1 program=$2
  check_example "$what" "$program"
  if [ "$kind" = shared ]; then
    # Not "ldd | grep -q": grep may end before ldd has written its last line,
    # and ldd's SIGPIPE fails the pipeline (pipefail).
    local libs
    libs=$(ldd "$program")
    grep -qF "libzef.so.1 => $libdir/libzef.so.1" <<<"$libs" ||
      bad "$what: not run on the installed shared library: $libs"
  fi
}

# Through pkg-config, as the header of the example says.
flags=$(pkg-config --cflags --libs zef) || bad "pkg-config knows no zef"
cc -std=c99 -Wall -Wextra -pedantic -Werror "$src/examples/encode_decode.c" $flags -o "$work/by_pkg_config" \
  >"$work/log" 2>&1 || { cat "$work/log"; bad "cc through pkg-config"; }
[ "$kind" = static ] || export LD_LIBRARY_PATH=$libdir
[ ! -x "$work/by_pkg_config" ] || check_run pkg-config "$work/by_pkg_config"
unset LD_LIBRARY_PATH

# As a CMake project of its own, which finds the library with find_package.
cmake -S "$src/examples" -B "$work/by_cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$work/log" 2>&1 &&
  cmake --build "$work/by_cmake" >>"$work/log" 2>&1 || { cat "$work/log"; bad "the CMake project with find_package(zef)"; }
[ ! -x "$work/by_cmake/encode_decode" ] || check_run find_package "$work/by_cmake/encode_decode"

[ $fail = 0 ] && echo "the example builds and runs against the installed $kind library, through pkg-config and find_package"
exit $fail
