#!/bin/sh
# Builds the Python package as a user gets it, an sdist and a wheel made from
# that sdist alone, installs the wheel into a fresh virtual environment and
# runs the package's tests against this build's programs:
#
#   tests/python/run.sh <source dir> <work dir> <zefpack> <zefunpack>
#
# Debian's Python, /usr/bin/python3, whatever else stands earlier on PATH: its
# venv has the system site packages (setuptools, wheel, build, pytest,
# hypothesis from scripts/packages.txt), so nothing is fetched.
set -eu
src=$1 work=$2
python=/usr/bin/python3
echo "Python: $python ($($python --version 2>&1)), in a virtual environment with system site packages"
rm -rf "$work"
mkdir -p "$work/src"
# A copy of the source tree's parts that the sdist takes, so that the build's
# files stay out of the source tree.
cp -R "$src/python" "$src/format" "$src/include" "$src/platform" "$src/LICENSE" "$work/src/"
rm -rf "$work/src/python/build" "$work/src/python/dist" "$work/src/python/"*.egg-info
$python -m build --no-isolation --sdist --outdir "$work/dist" "$work/src/python" >"$work/sdist.log" 2>&1 ||
  { cat "$work/sdist.log"; exit 1; }
# The wheel from the unpacked sdist alone, away from the source tree.
mkdir "$work/unpacked"
tar -xzf "$work/dist/"zef-*.tar.gz -C "$work/unpacked"
$python -m build --no-isolation --wheel --outdir "$work/dist" "$work/unpacked/"zef-* >"$work/wheel.log" 2>&1 ||
  { cat "$work/wheel.log"; exit 1; }
$python -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index "$work/dist/"zef-*.whl
cd "$work"
ZEF_DIST=$work/dist ZEFPACK=$3 ZEFUNPACK=$4 exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$src/tests/python"
