# Front end to the CMake build: each build is a configure preset of
# CMakePresets.json, made here in a build directory that a variable names.
#   make                      build the programs into BUILD_DIR (preset
#                             release; build/pixdex/pixdex, ...), and the
#                             tests if GoogleTest is there
#   make demo                 build, then run the programs on the sample files
#   make test                 build, then run every test with CTest
#   make install PREFIX=dir   put the programs into dir/bin, their manual
#                             pages into dir/share/man/man1 and the built-in
#                             palette into dir/share/pixdex/builtin-palette.lmp
#   make windows              cross-build the programs as .exe files with
#                             MinGW-w64 (preset windows, build-windows)
#   make windows-zip          those, stripped, with their manual pages as
#                             text, the built-in palette, README and licence,
#                             in build-windows/pixdex-VERSION-windows-x86_64.zip
#   make test-windows         build the zip and the native tests, then run the
#                             end-to-end tests under Wine against the .exe files
#                             unpacked from the zip
#   make deb                  the Debian package pixdex_VERSION_ARCH.deb, built
#                             by dpkg-buildpackage from a copy of the tree in
#                             build-deb
#   make deb-reproducible-check
#                             make deb, then build the package again in another
#                             directory (build-deb-again) and compare the two
#   make bench                build and run the benchmarks (preset bench)
#   make test-clang           build with Clang (preset clang, build-clang),
#                             benchmarks included, then run every test
#   make test-sanitize        build with the address and undefined-behaviour
#                             checks (preset sanitize), then run every test
#   make fuzz                 build the fuzz targets with Clang (preset fuzz),
#                             then run each for FUZZ_SECONDS seconds
#   make test-cross ARCH=a    cross-build for a-linux-gnu (preset aarch64 or
#                             s390x, build-a), run the unit tests under
#                             qemu-user, then the end-to-end tests against the
#                             cross-built programs
#   make clean                remove every build directory these make

BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCH_DIR ?= build-bench
BENCH_RUNS ?= 3
BENCH_LOOP_RUNS ?= 5
SANITIZE_BUILD_DIR ?= build-sanitize
CLANG_BUILD_DIR ?= build-clang
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE_FLAGS ?=
# The version and the programs are set once, in CMakeLists.txt.
VERSION := $(shell sed -n 's/^project(pixdex_suite VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
PROGRAMS := $(shell sed -n 's/^set(PIXDEX_PROGRAMS \(.*\))$$/\1/p' CMakeLists.txt)
WINDOWS_ZIP = $(WINDOWS_BUILD_DIR)/pixdex-$(VERSION)-windows-x86_64.zip
DEB_DIR ?= build-deb
DEB_AGAIN_DIR ?= build-deb-again
CROSS_ARCHS = aarch64 s390x
ARCH ?= aarch64
CROSS_BUILD_DIR ?= build-$(ARCH)
CROSS_CMAKE_FLAGS ?=
GOOGLETEST_SOURCE ?= /usr/src/googletest
GOOGLETEST_ROOT = $(abspath $(CROSS_BUILD_DIR))/googletest-root

# $(call configure,PRESET,DIR,FLAGS), $(call build,DIR) and
# $(call run_tests,DIR): one preset's build in the directory DIR.
configure = cmake --preset $(1) -B $(2) $(3)
build = cmake --build $(1) -j $(JOBS)
run_tests = ctest --test-dir $(1) --output-on-failure -j $(JOBS)

.PHONY: all configure demo test install bench clean windows test-windows
.PHONY: tests-built windows-zip deb deb-reproducible-check programs

all: configure
	$(call build,$(BUILD_DIR))

configure:
	$(call configure,release,$(BUILD_DIR),$(CMAKE_FLAGS))

# The tests are built only when CMake found GoogleTest; otherwise the build
# tree holds a note saying what to install.
tests-built: all
	@if [ -f $(BUILD_DIR)/tests-not-built.txt ]; then \
	  cat $(BUILD_DIR)/tests-not-built.txt; exit 1; \
	fi

test: tests-built
	$(call run_tests,$(BUILD_DIR))

demo: all
	sh demo/run-demo.sh $(BUILD_DIR)

install: all
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The names of the programs, for scripts.
programs:
	@echo $(PROGRAMS)

# The built-in palette file comes from the native build.
windows: configure
	$(call build,$(BUILD_DIR)) --target builtin_palette_file
	$(call configure,windows,$(WINDOWS_BUILD_DIR), \
	  -DPIXDEX_NATIVE_BUILTIN_PALETTE=$(abspath $(BUILD_DIR))/builtin-palette.lmp \
	  $(WINDOWS_CMAKE_FLAGS))
	$(call build,$(WINDOWS_BUILD_DIR))
	sh tools/windows/check-windows-imports.sh \
	  $(foreach program,$(PROGRAMS),$(WINDOWS_BUILD_DIR)/$(program)/$(program).exe)

windows-zip: windows
	sh tools/windows/make-windows-zip.sh $(WINDOWS_BUILD_DIR) $(WINDOWS_ZIP)

# The programs that the tests run are those unpacked from the zip; the Wine
# prefix stays in the build tree from one run to the next.
test-windows: windows-zip tests-built
	rm -rf $(WINDOWS_BUILD_DIR)/unzipped
	unzip -q $(WINDOWS_ZIP) -d $(WINDOWS_BUILD_DIR)/unzipped
	PIXDEX_WINEPREFIX=$(abspath $(WINDOWS_BUILD_DIR))/wineprefix \
	  sh tools/windows/run-e2e-under-wine.sh \
	  $(WINDOWS_BUILD_DIR)/unzipped/pixdex-$(VERSION)-windows-x86_64 \
	  $(BUILD_DIR) $(JOBS)

deb:
	sh tools/deb/build-deb.sh $(DEB_DIR)

deb-reproducible-check: deb
	sh tools/deb/build-deb.sh $(DEB_AGAIN_DIR)
	sh tools/deb/compare-deb-builds.sh $(DEB_DIR) $(DEB_AGAIN_DIR)

.PHONY: test-clang test-sanitize fuzz test-cross

test-clang:
	$(call configure,clang,$(CLANG_BUILD_DIR),$(CMAKE_FLAGS))
	$(call build,$(CLANG_BUILD_DIR))
	$(call run_tests,$(CLANG_BUILD_DIR))

test-sanitize:
	$(call configure,sanitize,$(SANITIZE_BUILD_DIR),$(CMAKE_FLAGS))
	$(call build,$(SANITIZE_BUILD_DIR))
	UBSAN_OPTIONS=print_stacktrace=1 $(call run_tests,$(SANITIZE_BUILD_DIR))

fuzz:
	$(call configure,fuzz,$(FUZZ_BUILD_DIR))
	$(call build,$(FUZZ_BUILD_DIR))
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# GoogleTest is built for the target from Debian's sources; the unit tests
# run under qemu-user (the toolchain's emulator); the native end-to-end
# tests run the cross-built programs through qemu-user.
ifneq ($(filter test-cross,$(MAKECMDGOALS)),)
ifeq ($(filter $(ARCH),$(CROSS_ARCHS)),)
$(error ARCH must be one of $(CROSS_ARCHS))
endif
endif
test-cross: tests-built
	cmake -S $(GOOGLETEST_SOURCE) -B $(CROSS_BUILD_DIR)/googletest \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/$(ARCH)-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(GOOGLETEST_ROOT)
	$(call build,$(CROSS_BUILD_DIR)/googletest)
	cmake --install $(CROSS_BUILD_DIR)/googletest >/dev/null
	$(call configure,$(ARCH),$(CROSS_BUILD_DIR), \
	  -DCMAKE_PREFIX_PATH=$(GOOGLETEST_ROOT) $(CROSS_CMAKE_FLAGS))
	$(call build,$(CROSS_BUILD_DIR))
	$(call run_tests,$(CROSS_BUILD_DIR)) --label-exclude e2e
	SUITE_PROGRAM_DIR=$(abspath $(CROSS_BUILD_DIR)) \
	  SUITE_PROGRAM_RUNNER=$$(command -v qemu-$(ARCH)) \
	  $(BUILD_DIR)/tests/e2e_test --gtest_brief=1

bench:
	$(call configure,bench,$(BENCH_DIR))
	$(call build,$(BENCH_DIR))
	$(BENCH_DIR)/search/search_perftest \
	  --benchmark_repetitions=$(BENCH_RUNS) --benchmark_enable_random_interleaving=true \
	  --benchmark_display_aggregates_only=true
	$(BENCH_DIR)/bench/pixdex_process_bench $(BENCH_RUNS) $(BENCH_LOOP_RUNS)
	bench/palettefit_bench.py $(BENCH_DIR)/palettefit/palettefit \
	  $(BENCH_DIR)/pixdex/pixdex tools/palette/design-builtin-palette.py

# Every build directory that the targets above make, and build-no-gtest,
# where the check that runs without GoogleTest builds.
clean:
	rm -rf $(BUILD_DIR) $(CLANG_BUILD_DIR) $(BENCH_DIR) $(SANITIZE_BUILD_DIR) \
	  $(FUZZ_BUILD_DIR) $(WINDOWS_BUILD_DIR) $(DEB_DIR) $(DEB_AGAIN_DIR) \
	  $(foreach arch,$(CROSS_ARCHS),build-$(arch)) build-no-gtest
