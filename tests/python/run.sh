#!/bin/sh
# Builds the Python package from a copy of the sources, installs it into a
# fresh virtual environment and runs its tests against this build's programs:
#
#   tests/python/run.sh <source dir> <work dir> <zefpack> <zefunpack>
#
# Debian's Python, /usr/bin/python3, whatever else stands earlier on PATH: its
# venv has the system site packages (setuptools, wheel, pytest, hypothesis
# from scripts/packages.txt), so nothing is fetched.
set -eu
src=$1 work=$2
python=/usr/bin/python3
echo "Python: $python ($($python --version 2>&1)), in a virtual environment with system site packages"
rm -rf "$work"
mkdir -p "$work/src"
# The package builds from python/ and the library's sources beside it; a
# copy keeps the build's files out of the source tree.
cp -R "$src/python" "$src/format" "$src/include" "$work/src/"
rm -rf "$work/src/python/build" "$work/src/python/"*.egg-info
$python -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-build-isolation "$work/src/python"
cd "$work"
ZEFPACK=$3 ZEFUNPACK=$4 exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$src/tests/python"
