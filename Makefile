# Thin front end over CMake presets. `make` builds the optimised programs in
# build/release; `make check` builds and runs every test, the sanitizer build
# included; `make demo` shows a round trip on a small sample.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all release debug check demo install clean

all: release

release:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

debug:
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)

check: release debug
	ctest --preset release -j $(JOBS)
	ctest --preset debug -j $(JOBS)

demo: release
	sh scripts/demo.sh build/release

install: release
	cmake --install build/release --prefix "$(PREFIX)"

clean:
	rm -rf build
