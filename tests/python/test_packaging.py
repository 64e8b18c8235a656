"""The package as it is handed out: the sdist carries the library's sources
(run.sh builds the wheel from it alone, and every other test imports that
wheel), and both carry the licence with a proper licence field."""

import email
import os
import pathlib
import tarfile
import zipfile

import pytest

DIST = os.environ.get("ZEF_DIST")
pytestmark = pytest.mark.skipif(not DIST, reason="ZEF_DIST: run through tests/python/run.sh")


def only(pattern):
    (found,) = pathlib.Path(DIST).glob(pattern)
    return found


def test_the_sdist_carries_what_the_extension_builds():
    with tarfile.open(only("zef-*.tar.gz")) as sdist:
        names = {name.split("/", 1)[1] for name in sdist.getnames() if "/" in name}
    for path in ["setup.py", "LICENSE", "include/zef.h", "format/decoder.cpp",
                 "platform/posix/replace_posix.cpp", "platform/backend.h", "src/module.cpp"]:
        assert path in names
    # The other systems' platform files are no part of it.
    assert not [name for name in names if name.startswith(("platform/dos", "platform/web"))]


def test_the_wheel_carries_the_licence_and_says_which():
    with zipfile.ZipFile(only("zef-*.whl")) as wheel:
        names = wheel.namelist()
        (metadata,) = [n for n in names if n.endswith(".dist-info/METADATA")]
        fields = email.message_from_bytes(wheel.read(metadata))
        (licence,) = [n for n in names if n.endswith("/LICENSE")]
        assert wheel.read(licence).startswith(b"MIT License")
    assert fields["License"] == "MIT"
    assert "License :: OSI Approved :: MIT License" in fields.get_all("Classifier")
    assert not [n for n in names if n.endswith((".cpp", ".h"))]
