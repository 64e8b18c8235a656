# Thin front end over CMake presets. `make` builds the optimised programs in
# build/release; `make check` builds and runs every test, the sanitizer build
# included; `make demo` shows a round trip on a small sample.
PREFIX ?= /usr/local
# What make install put where, for make uninstall.
MANIFEST_FILE ?= build/install_manifest.txt
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: all release release-all debug check demo bench install clean

# Neither this make's sub-makes nor the ones cmake --build runs list every
# directory they enter.
MAKEFLAGS += --no-print-directory

all: release

# `make` and `make demo` build only the two programs and their manual pages
# (the target programs of CMakeLists.txt); the tests, the fuzz targets and
# the cross builds they run wait for `make check`, `make dos`, `make windows`.
release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target programs

release-all:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

debug:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

# `make fuzz` runs every fuzz target for FUZZ_SECONDS seconds (clang and
# libFuzzer, build/fuzz); `make check` runs each for a few seconds.
.PHONY: fuzz-build fuzz
fuzz-build:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

check:
	sh scripts/need-packages.sh build check windows web cross python
	$(MAKE) release-all debug fuzz-build
	ctest --preset release -j $(JOBS)
	ctest --preset debug -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	sh fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Speed and memory next to cat and base64; prints Markdown tables.
bench: release-all
	bench/run build/release

# The build's output goes to a log, shown only when the build fails, so that
# the demo is what a newcomer sees.
demo:
	@sh scripts/need-packages.sh build
	@mkdir -p build
	@echo "== building zefpack and zefunpack in build/release (the build's output: build/demo-build.log)"
	@$(MAKE) release >build/demo-build.log 2>&1 || \
	  { tail -n 40 build/demo-build.log; echo "== the build failed; its whole output: build/demo-build.log" >&2; exit 1; }
	@sh scripts/demo.sh build/release

# `make dos` builds the real-mode MS-DOS programs in build/dos with the
# machine's own g++ (the dos preset); `make check` tests them under DOSBox.
.PHONY: dos
dos:
	sh scripts/need-packages.sh build
	cmake --preset dos
	cmake --build --preset dos -j $(JOBS)

# `make windows` builds build/windows/zefpack.exe and zefunpack.exe for
# x86-64 Windows with mingw-w64; `make check` tests them under wine.
# `make package-windows` zips them with README.md, WINDOWS.md and the manual pages as
# plain text: build/zefpack-<version>-windows-x86_64.zip.
.PHONY: windows package-windows
windows:
	sh scripts/need-packages.sh build windows
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

package-windows: windows
	sh scripts/package_windows.sh build/windows build

# `make web` builds the page and the Node.js module in build/web: both
# programs for WebAssembly, with and without SIMD, in one self-contained
# index.html and one module, zef.mjs. `make check` tests them in Node.js
# and Chromium.
.PHONY: web
web:
	sh scripts/need-packages.sh build web
	cmake --preset wasm
	cmake --build --preset wasm -j $(JOBS)
	cmake --preset wasm-simd
	cmake --build --preset wasm-simd -j $(JOBS)
	mkdir -p build/web-inlined
	cp web/inlined/package.json web/inlined/package-lock.json build/web-inlined/
	cd build/web-inlined && npm ci --no-audit --no-fund --ignore-scripts
	node web/assemble.mjs build/wasm/zef.wasm build/wasm-simd/zef.wasm build/web build/web-inlined/node_modules

install: release
	@# The library for developers goes in beside the programs.
	cmake --build --preset release -j $(JOBS) --target zef_installed
	@# PREFIX=/usr/local by default; DESTDIR is honoured for staged installs,
	@# and the manifest names the files where this install put them.
	DESTDIR="$(DESTDIR)" sh scripts/install.sh build/release "$(PREFIX)" "$(MANIFEST_FILE)"

# `make uninstall` removes what the last `make install` put in place, where
# it put it: after `make install DESTDIR=stage` the files below stage, never
# those of the same names under PREFIX itself (given DESTDIR again, it
# checks that the manifest is that install's). `make package` builds the
# Debian packages (the programs, and the library for developers) in
# build/release (`make package PRESET=aarch64`, or armhf, s390x, riscv64:
# the programs' package for that processor, built with its cross compiler
# in build/<preset>). The manifest of make install is build/install_manifest.txt,
# apart from the ones that building the package (and so `make check`) writes.
.PHONY: uninstall package
uninstall:
	cmake -DMANIFEST="$(MANIFEST_FILE)" -DDESTDIR="$(DESTDIR)" -P cmake/uninstall.cmake

PRESET ?= release
package:
	$(if $(filter-out release,$(PRESET)),sh scripts/need-packages.sh build check cross)
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET) -j $(JOBS)
	cd build/$(PRESET) && cpack

clean:
	rm -rf build
