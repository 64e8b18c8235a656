"""Shared fixtures: the native programs the package must agree with."""

import os
import pathlib

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def program(variable, name):
    path = os.environ.get(variable) or str(ROOT / "build" / "release" / name)
    if not os.access(path, os.X_OK):
        pytest.fail("%s is missing: build it (make release) or set %s" % (path, variable))
    return path


@pytest.fixture(scope="session")
def zefpack():
    return program("ZEFPACK", "zefpack")


@pytest.fixture(scope="session")
def zefunpack():
    return program("ZEFUNPACK", "zefunpack")
