# A thin layer over the CMake presets. `make test` is the whole set-up on a fresh machine:
# as root it installs what the machine lacks, then builds both targets and runs every leg.

SHELL := /bin/bash
ARGS ?=
PREFIX ?= /usr/local
# ctest's jobs: every core this make may use (the test presets hold a number for ctest run
# by hand).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build and the tests need; installed only when missing.
# pkg-config, groff, man, dpkg-dev (dpkg-shlibdeps, dpkg-parsechangelog) and lintian for the
# tests of the installed tree and its packages. On amd64 the DOS build is the host g++'s (with the i386 C library's
# headers), and the arm64 leg cross-builds with Debian's aarch64 compiler and runs under
# qemu-user; on another host (arm64) the DOS build takes an x86 cross compiler
# (cmake/dos-toolchain.cmake) and the host's own build is the only Linux one.
HOST_ARCH := $(shell dpkg --print-architecture 2>/dev/null || echo amd64)
ifeq ($(HOST_ARCH),amd64)
DOS_PACKAGES := libc6-dev-i386
ARM64_PACKAGES := g++-aarch64-linux-gnu qemu-user
ARM64_LEG := arm64-tests
else
DOS_PACKAGES := g++-i686-linux-gnu
endif
TEST_PACKAGES := cmake ninja-build g++ libgtest-dev dosbox pkgconf groff-base man-db dpkg-dev lintian \
                 $(DOS_PACKAGES) $(ARM64_PACKAGES)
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

.PHONY: all setup setup-build test run bench hosted dos asan arm64 fuzz-smoke install package dist clean \
        hosted-tests dos-tests arm64-tests asan-tests fuzz-tests $(addprefix build-,default dos arm64 asan fuzz) \
        arm64-gtest

all: hosted dos

# install_missing(PACKAGES[,NOTE]): as root, installs those not installed; as another user,
# stops at once and names them (and NOTE), as nothing after would pass without them.
define install_missing
	@missing=""; for p in $(1); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed$$' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" != 0 ]; then \
	        echo "*** missing Debian packages:$$missing$(2)" >&2; \
	        echo "*** install them as root (apt-get install$$missing), or run make as root to have them installed" >&2; \
	        exit 1; \
	    fi; \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	fi
endef

# What building the Linux command takes (its preset configures the tests too), and no more:
# `make run` installs only these.
BUILD_PACKAGES := cmake ninja-build g++ libgtest-dev
setup-build:
	$(call install_missing,$(BUILD_PACKAGES))

setup:
	$(call install_missing,$(TEST_PACKAGES) $(if $(CI),$(CI_PACKAGES)),$(if $(CI),$$(command -v clang++ >/dev/null || echo " (and then the sanitizer runtime of its clang, libclang-rt-N-dev)")))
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
	ctest --preset asan -j $(JOBS)

# Cross-built for arm64 (on amd64), its tests run under qemu-user; its install tests take in
# the DOS build.
arm64: dos build-arm64
	ctest --preset arm64 -j $(JOBS)

fuzz-smoke: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	ctest --preset fuzz -j $(JOBS)

# The legs of make test run at the same time, each with its output in build/logs: the
# builds one after another, each on every core, and each ctest run as soon as what it
# needs is built (the hosted suite's install tests and the DOS leg need both targets; so
# does the arm64 leg's install, which takes in the DOS build).
# -k: a failed leg stops no other, and fails make test.
LEGS := hosted-tests dos-tests $(ARM64_LEG) $(if $(CI),asan-tests fuzz-tests)
LEG = tests/leg.sh
LOGS = build/logs

test: setup
	@$(MAKE) --no-print-directory -k -j -Oline $(LEGS) || \
	    { echo "*** make test failed: see the legs above (their logs in $(LOGS))" >&2; exit 1; }

BUILDS := $(addprefix build-,default dos arm64 asan fuzz)
# GoogleTest for aarch64, which the arm64 preset finds in build/gtest-arm64: built once
# (cmake/arm64-gtest.sh), beside the first builds, as it keeps few cores busy.
GTEST_ARM64 = build/gtest-arm64
arm64-gtest:
	@$(LEG) "GoogleTest for arm64" $(LOGS)/gtest-arm64.log cmake/arm64-gtest.sh $(GTEST_ARM64)
build-arm64: arm64-gtest

$(BUILDS): build-%:
	@echo "-- build $*: running (its log: $(LOGS)/build-$*.log)"
	@$(LEG) "build $*" $(LOGS)/build-$*.log sh -c 'cmake --preset $* >/dev/null && cmake --build --preset $*'

build-dos: | build-default
ifneq ($(ARM64_LEG),)
build-arm64: | build-dos
build-asan: | build-arm64
else
build-asan: | build-dos
endif
build-fuzz: | build-asan

# ctest_leg(NAME,PRESET). MAKEFLAGS cleared: a test that runs make (the installed example's
# Makefile) gets none of the legs' flags.
define ctest_leg
	@echo "-- $(1) tests: running (their log: $(LOGS)/test-$(2).log)"
	@MAKEFLAGS= $(LEG) "$(1) tests" $(LOGS)/test-$(2).log ctest --preset $(2) -j $(JOBS)
endef

hosted-tests: build-default build-dos
	$(call ctest_leg,hosted,default)
dos-tests: build-default build-dos
	$(call ctest_leg,DOS,dos)
arm64-tests: build-arm64 build-dos
	$(call ctest_leg,arm64,arm64)
asan-tests: build-asan
	$(call ctest_leg,asan,asan)
fuzz-tests: build-fuzz
	$(call ctest_leg,fuzz,fuzz)

# Only the command is built for it.
run: setup-build
	cmake --preset default >/dev/null
	cmake --build --preset default --target rigerr
	./build/default/rigerr $(ARGS)

# The whole tree under PREFIX: both builds' installs.
install: hosted dos
	cmake --install build/default --prefix $(PREFIX)
	cmake --install build/dos --prefix $(PREFIX)

# A Debian package (and rig-dbgsym, its command's debug information) and a tar.gz of the
# same tree (both builds' installs), in build/packages; on amd64 the same for arm64 too,
# from the cross build.
package: hosted dos $(if $(ARM64_LEG),build-arm64)
	cd build && cpack --config default/CPackConfig.cmake -B packages
	$(if $(ARM64_LEG),cd build && cpack --config arm64/CPackConfig.cmake -B packages)

# The source tarball of the commit checked out, rig-VERSION.tar.gz in DIST_DIR
# (cmake/dist.sh); the README's commands build and test from it as from a clone.
DIST_DIR ?= build/packages
dist:
	@cmake/dist.sh $(DIST_DIR)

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
