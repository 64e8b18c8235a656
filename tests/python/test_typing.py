"""The type stub says what the module has: mypy's stubtest compares every
name, signature and class of zef/__init__.pyi with the installed package."""

import subprocess
import sys

import pytest


def test_stub_matches_the_package():
    pytest.importorskip("mypy.stubtest")
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "zef"], capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
