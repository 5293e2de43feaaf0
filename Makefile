# Front end to the CMake build.
#   make                      build the four programs into BUILD_DIR
#                             (build/pixdex/pixdex, ...), and the tests if
#                             GoogleTest is there
#   make demo                 build, then run the programs on the sample files
#   make test                 build, then run every test with CTest
#   make install PREFIX=dir   put the programs into dir/bin, their manual
#                             pages into dir/share/man/man1 and the built-in
#                             palette into dir/share/pixdex/builtin-palette.lmp
#   make windows              cross-build pixdex.exe, swatchgrab.exe,
#                             swatchdraw.exe and pixdraw.exe with MinGW-w64
#                             (build-windows)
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
#   make bench                build and run the benchmarks
#   make test-clang           build with Clang (build-clang), benchmarks
#                             included, then run every test
#   make test-sanitize        build with the address and undefined-behaviour
#                             checks (build-sanitize), then run every test
#   make fuzz                 build the fuzz targets with Clang (build-fuzz),
#                             then run each for FUZZ_SECONDS seconds
#   make test-cross ARCH=a    cross-build for a-linux-gnu (aarch64 or s390x,
#                             build-a), run the unit tests under qemu-user,
#                             then the end-to-end tests against the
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
FUZZ_TARGETS = tga_fuzzer palette_file_fuzzer programs_fuzzer
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE_FLAGS ?=
# The version is set once, in the project() line of CMakeLists.txt.
VERSION := $(shell sed -n 's/^project(pixdex_suite VERSION \([^ )]*\).*/\1/p' CMakeLists.txt)
WINDOWS_ZIP = $(WINDOWS_BUILD_DIR)/pixdex-$(VERSION)-windows-x86_64.zip
DEB_DIR ?= build-deb
DEB_AGAIN_DIR ?= build-deb-again
CROSS_ARCHS = aarch64 s390x
ARCH ?= aarch64
CROSS_BUILD_DIR ?= build-$(ARCH)
CROSS_CMAKE_FLAGS ?=
CROSS_TOOLCHAIN = $(CURDIR)/cmake/$(ARCH)-linux-gnu.cmake
GOOGLETEST_SOURCE ?= /usr/src/googletest

.PHONY: all configure demo test install bench clean windows test-windows
.PHONY: tests-built windows-zip deb deb-reproducible-check

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

# The tests are built only when CMake found GoogleTest; otherwise the build
# tree holds a note saying what to install.
tests-built: all
	@if [ -f $(BUILD_DIR)/tests-not-built.txt ]; then \
	  cat $(BUILD_DIR)/tests-not-built.txt; exit 1; \
	fi

test: tests-built
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: all
	sh demo/run-demo.sh $(BUILD_DIR)

install: all
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The built-in palette file comes from the native build.
windows: all
	cmake -S . -B $(WINDOWS_BUILD_DIR) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DPIXDEX_BUILD_TESTS=OFF \
	  -DPIXDEX_NATIVE_BUILTIN_PALETTE=$(CURDIR)/$(BUILD_DIR)/builtin-palette.lmp \
	  $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	sh tools/check-windows-imports.sh $(WINDOWS_BUILD_DIR)/pixdex/pixdex.exe \
	  $(WINDOWS_BUILD_DIR)/swatchgrab/swatchgrab.exe \
	  $(WINDOWS_BUILD_DIR)/swatchdraw/swatchdraw.exe \
	  $(WINDOWS_BUILD_DIR)/pixdraw/pixdraw.exe

windows-zip: windows
	sh tools/make-windows-zip.sh $(WINDOWS_BUILD_DIR) $(WINDOWS_ZIP)

# The programs that the tests run are those unpacked from the zip; the Wine
# prefix stays in the build tree from one run to the next.
test-windows: windows-zip tests-built
	rm -rf $(WINDOWS_BUILD_DIR)/unzipped
	unzip -q $(WINDOWS_ZIP) -d $(WINDOWS_BUILD_DIR)/unzipped
	PIXDEX_WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD_DIR)/wineprefix \
	  sh tools/run-e2e-under-wine.sh \
	  $(WINDOWS_BUILD_DIR)/unzipped/pixdex-$(VERSION)-windows-x86_64 \
	  $(BUILD_DIR) $(JOBS)

deb:
	sh tools/build-deb.sh $(DEB_DIR)

deb-reproducible-check: deb
	sh tools/build-deb.sh $(DEB_AGAIN_DIR)
	sh tools/compare-deb-builds.sh $(DEB_DIR) $(DEB_AGAIN_DIR)

.PHONY: test-clang test-sanitize fuzz test-cross

# Clang with warnings as errors, the benchmarks compiled too so that they
# cannot fall behind the code unseen.
test-clang:
	cmake -S . -B $(CLANG_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ \
	  -DPIXDEX_WARNINGS_AS_ERRORS=ON -DPIXDEX_BUILD_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD_DIR) --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPIXDEX_WARNINGS_AS_ERRORS=ON -DPIXDEX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS)

fuzz:
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXDEX_BUILD_FUZZERS=ON \
	  -DPIXDEX_BUILD_TESTS=OFF -DPIXDEX_WARNINGS_AS_ERRORS=ON
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

# GoogleTest is built for the target from Debian's sources; the unit tests
# run under qemu-user (CMake's cross-compiling emulator); the native
# end-to-end tests run the cross-built programs through qemu-user.
test-cross: all
	cmake -S $(GOOGLETEST_SOURCE) -B $(CROSS_BUILD_DIR)/googletest \
	  -DCMAKE_TOOLCHAIN_FILE=$(CROSS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(CROSS_BUILD_DIR)/googletest-root
	cmake --build $(CROSS_BUILD_DIR)/googletest -j $(JOBS)
	cmake --install $(CROSS_BUILD_DIR)/googletest >/dev/null
	cmake -S . -B $(CROSS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CROSS_TOOLCHAIN) \
	  -DCMAKE_PREFIX_PATH=$(CURDIR)/$(CROSS_BUILD_DIR)/googletest-root \
	  $(CROSS_CMAKE_FLAGS)
	cmake --build $(CROSS_BUILD_DIR) -j $(JOBS)
	qemu-$(ARCH) $(CROSS_BUILD_DIR)/formats/formats_test --gtest_brief=1
	qemu-$(ARCH) $(CROSS_BUILD_DIR)/files/files_test --gtest_brief=1
	qemu-$(ARCH) $(CROSS_BUILD_DIR)/palettes/palettes_test --gtest_brief=1
	qemu-$(ARCH) $(CROSS_BUILD_DIR)/pixdex/pixdex_test --gtest_brief=1
	SUITE_PROGRAM_DIR=$(CURDIR)/$(CROSS_BUILD_DIR) SUITE_PROGRAM_RUNNER=$$(command -v qemu-$(ARCH)) \
	  $(BUILD_DIR)/tests/e2e_test --gtest_brief=1

bench:
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DPIXDEX_BUILD_BENCHMARKS=ON -DPIXDEX_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/pixdex/nearest_colour_perftest \
	  --benchmark_repetitions=$(BENCH_RUNS) --benchmark_enable_random_interleaving=true \
	  --benchmark_display_aggregates_only=true
	$(BENCH_DIR)/bench/pixdex_process_bench $(BENCH_RUNS) $(BENCH_LOOP_RUNS)

# Every build directory that the targets above make, and build-no-gtest,
# where the check that runs without GoogleTest builds.
clean:
	rm -rf $(BUILD_DIR) $(CLANG_BUILD_DIR) $(BENCH_DIR) $(SANITIZE_BUILD_DIR) \
	  $(FUZZ_BUILD_DIR) $(WINDOWS_BUILD_DIR) $(DEB_DIR) $(DEB_AGAIN_DIR) \
	  $(foreach arch,$(CROSS_ARCHS),build-$(arch)) build-no-gtest
