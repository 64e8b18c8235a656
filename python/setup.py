"""Builds the extension zef._zef from its own sources (src/) and the
library's: the section codec (format/, include/) and the POSIX backend of
the platform layer (platform/), whose safe replace zef.unpack uses as the
zefunpack program does. The backend's start-up steps come with it: closed
standard handles opened on the null device, SIGXFSZ ignored (as Python
already does), and ZEF_KERNELS forcing a set of line kernels as it does for
the programs.

In the source tree those lie beside this folder; an sdist carries copies of
them beside this file, so that a wheel builds from the sdist alone. Every
source is built with the same flags: the SIMD kernels mark their own code
for their instruction set, and the library picks among them at run time, so
one build runs on any processor of its architecture.
"""

import glob
import os
import platform
import re
import shutil

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
# The library's sources: beside setup.py in an sdist, one folder up in the
# source tree.
ROOT = HERE if os.path.exists(os.path.join(HERE, "include", "zef.h")) else os.path.dirname(HERE)

# The platform layer's files the extension builds: the POSIX backend, as
# its build file lists them (the replace and what it needs), and the texts
# of its refusals.
BACKEND_LIST = "platform/posix/backend.cmake"
REFUSAL_TEXTS = "platform/refusal_text.cpp"


def platform_sources():
    with open(os.path.join(ROOT, BACKEND_LIST), encoding="utf-8") as f:
        build_file = re.sub(r"#.*", "", f.read())
    listed = re.search(r"set\(zef_backend_sources\s+([^)]*)\)", build_file).group(1)
    return listed.split() + [REFUSAL_TEXTS]


# What an sdist carries of the source tree: the library, and the platform
# layer's headers, the backend's build file and the sources above.
SDIST_PATTERNS = ["include/*.h", "format/*.h", "format/*.cpp", "format/*/*.cpp", "format/*/*.h",
                  "platform/*.h", "platform/posix/*.h", BACKEND_LIST]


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
    """The library's and the platform's sources."""
    sources = sorted(glob.glob(os.path.join(ROOT, "format", "*.cpp")))
    folder = kernel_folder()
    if folder:
        sources += sorted(glob.glob(os.path.join(ROOT, "format", folder, "*.cpp")))
    return sources + [os.path.join(ROOT, path) for path in platform_sources()]


# The licence is the source tree's: a copy beside this file goes into the
# sdist and the wheel.
if ROOT != HERE:
    shutil.copyfile(os.path.join(ROOT, "LICENSE"), os.path.join(HERE, "LICENSE"))

VERSION = library_version()

extension = Extension(
    "zef._zef",
    sources=sorted(glob.glob(os.path.join("src", "*.cpp"))),
    include_dirs=[os.path.join(ROOT, folder)
                  for folder in ("include", "format", "platform", "platform/posix")],
    define_macros=[("ZEF_VERSION", '"%s"' % VERSION), ("_FILE_OFFSET_BITS", "64")],
    # The library's and the platform's code is freestanding: no exceptions,
    # no RTTI, so the extension links without the C++ run-time library.
    extra_compile_args=["-std=c++20", "-fno-exceptions", "-fno-rtti", "-O2",
                        "-fvisibility=hidden"],
)


class build_with_library(build_ext):
    """Adds the library's sources when the extension is built: in the source
    tree they lie outside this folder, where setuptools takes no source
    listed up front."""

    def build_extension(self, ext):
        ext.sources = ext.sources + library_sources()
        super().build_extension(ext)


class sdist_with_library(sdist):
    """An sdist that builds alone: the library's sources go in beside
    setup.py, in the folders they have in the source tree."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        if ROOT == HERE:
            return
        for pattern in SDIST_PATTERNS + platform_sources():
            for path in glob.glob(os.path.join(ROOT, pattern)):
                copy = os.path.join(base_dir, os.path.relpath(path, ROOT))
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copyfile(path, copy)


setup(
    version=VERSION,
    packages=["zef"],
    package_data={"zef": ["py.typed", "*.pyi"]},
    ext_modules=[extension],
    cmdclass={"build_ext": build_with_library, "sdist": sdist_with_library},
)
