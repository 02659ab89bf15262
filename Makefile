# A thin layer over the CMake presets. `make test` is the whole set-up on a fresh machine:
# as root it installs what the machine lacks, then builds both targets and runs every leg.

SHELL := /bin/bash
ARGS ?=
PREFIX ?= /usr/local

# Debian packages the build and the tests need; installed only when missing.
# pkg-config, groff, man and dpkg-dev (dpkg-shlibdeps) for the tests of the installed tree
# and its packages.
TEST_PACKAGES := cmake ninja-build g++ libc6-dev-i386 libgtest-dev dosbox pkgconf groff-base man-db dpkg-dev
CI_PACKAGES := clang
# The sanitizer and libFuzzer runtimes of the clang++ that is installed (by then): for clang N
# libclang-rt-N-dev; before clang 14 Debian shipped them in libclang-common-N-dev.
CLANG_RUNTIME = $$(v=$$(clang++ -dumpversion 2>/dev/null | cut -d. -f1); \
    [ -z "$$v" ] || { [ "$$v" -ge 14 ] && echo libclang-rt-$$v-dev || echo libclang-common-$$v-dev; })
BENCH_PACKAGES := libbenchmark-dev libfmt-dev valgrind hyperfine
# node and npm run DOSBox-X, the DOS leg's second engine (its npm package is installed by the
# dos preset's dosbox_x_setup test, npm ci against tests/dos/dosbox-x/package-lock.json).
# Looked for as commands: a node that did not come from Debian brings its own npm.
NODE_PACKAGES := nodejs npm
NODE_MISSING = $(shell command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || echo missing)

.PHONY: all setup test run bench hosted dos asan fuzz-smoke install package clean

all: hosted dos

define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = 0 ]; then \
	        echo "installing:$$missing"; \
	        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	    else \
	        echo "*** not root, cannot install:$$missing"; \
	    fi; \
	fi
endef

setup:
	$(call install_missing,$(TEST_PACKAGES) $(if $(CI),$(CI_PACKAGES)))
	$(if $(CI),$(call install_missing,$(CLANG_RUNTIME)))
	$(if $(NODE_MISSING),$(call install_missing,$(NODE_PACKAGES)))

hosted: setup
	cmake --preset default >/dev/null
	cmake --build --preset default

dos: setup
	cmake --preset dos >/dev/null
	cmake --build --preset dos

asan: setup
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan

fuzz-smoke: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	ctest --preset fuzz

test: hosted dos
	ctest --preset default
	$(if $(CI),$(MAKE) --no-print-directory asan)
	$(if $(CI),$(MAKE) --no-print-directory fuzz-smoke)
	ctest --preset dos

run: hosted
	@[ -x build/default/rigerr ] || { echo "*** build/default/rigerr was not built (is src/report/main.cpp there?)" >&2; exit 1; }
	./build/default/rigerr $(ARGS)

# The whole tree (the Linux install takes in the DOS build's) under PREFIX.
install: hosted dos
	cmake --install build/default --prefix $(PREFIX)

# A Debian package and a tar.gz of the same tree, in build/packages.
package: hosted dos
	cd build && cpack --config default/CPackConfig.cmake -B packages

bench:
	$(call install_missing,cmake ninja-build g++ $(BENCH_PACKAGES))
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	@for b in build/bench/bench/*_bench; do echo "== $$b"; $$b; done
	cmake --preset default >/dev/null && cmake --build --preset default --target rigerr
	-cmake --preset dos >/dev/null && cmake --build --preset dos --target rigerr
	bench/rigerr_bench.sh build/default/rigerr build/dos/RIGERR.EXE

clean:
	rm -rf build
