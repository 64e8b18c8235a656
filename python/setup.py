"""Builds the extension zef._zef from its own source and the library's.

The library's sources (format/ and include/ beside this folder) are compiled
into the extension, so that it needs nothing at run time but Python and the
C library. Every source is built with the same flags: the SIMD kernels mark
their own code for their instruction set, and the library picks among them
at run time, so one build runs on any processor of its architecture.
"""

import glob
import os
import platform
import re

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def library_version():
    """The version zef.h states, the one place it is written."""
    with open(os.path.join(ROOT, "include", "zef.h"), encoding="utf-8") as f:
        header = f.read()
    return ".".join(
        re.search(r"^#define ZEF_VERSION_%s ([0-9]+)$" % part, header, re.M).group(1)
        for part in ("MAJOR", "MINOR", "PATCH")
    )


def kernel_folder():
    """The folder of SIMD kernels for this processor, as the CMake build picks it."""
    machine = platform.machine().lower()
    if machine in ("x86_64", "amd64"):
        return "x86"
    if machine in ("aarch64", "arm64") or (machine.startswith("arm") and os.name == "posix"):
        return "arm"
    return None


def library_sources():
    """The library's sources, outside this folder."""
    sources = sorted(glob.glob(os.path.join(ROOT, "format", "*.cpp")))
    folder = kernel_folder()
    if folder:
        sources += sorted(glob.glob(os.path.join(ROOT, "format", folder, "*.cpp")))
    return sources


VERSION = library_version()

extension = Extension(
    "zef._zef",
    sources=[os.path.join("zef", "_zef.cpp")],
    include_dirs=[os.path.join(ROOT, "include"), os.path.join(ROOT, "format")],
    define_macros=[("ZEF_VERSION", '"%s"' % VERSION)],
    # The library's code is freestanding: no exceptions, no RTTI, no heap,
    # so the extension links without the C++ run-time library.
    extra_compile_args=["-std=c++20", "-fno-exceptions", "-fno-rtti", "-O2",
                        "-fvisibility=hidden"],
)



class build_with_library(build_ext):
    """Adds the library's sources when the extension is built: they lie
    outside this folder, where setuptools takes no source listed up front."""

    def build_extension(self, ext):
        ext.sources = ext.sources + library_sources()
        super().build_extension(ext)


setup(
    version=VERSION,
    packages=["zef"],
    package_data={"zef": ["py.typed", "*.pyi"]},
    exclude_package_data={"zef": ["*.cpp"]},
    ext_modules=[extension],
    cmdclass={"build_ext": build_with_library},
)
