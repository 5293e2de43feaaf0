# Front end to the CMake build.
#   make                      build the three programs (and the tests)
#   make demo                 build, then run pixdex on the sample picture
#   make test                 build, then run every test with CTest
#   make install PREFIX=dir   put the programs into dir/bin and their manual
#                             pages into dir/share/man/man1
#   make windows              cross-build pixdex.exe, swatchgrab.exe and
#                             swatchdraw.exe with MinGW-w64 (build-windows)
#   make test-windows         build those and the native tests, then run the
#                             end-to-end tests against the .exe files under Wine
#   make bench                build and run the benchmarks
#   make test-sanitize        build with the address and undefined-behaviour
#                             checks (build-sanitize), then run every test
#   make fuzz                 build the fuzz targets with Clang (build-fuzz),
#                             then run each for FUZZ_SECONDS seconds

BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BENCH_DIR ?= build-bench
BENCH_RUNS ?= 3
BENCH_LOOP_RUNS ?= 5
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all \
  -fno-omit-frame-pointer
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = tga_fuzzer palette_file_fuzzer programs_fuzzer
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE_FLAGS ?=

.PHONY: all configure demo test install bench clean windows test-windows

all: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

test: all
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: all
	sh demo/run-demo.sh $(BUILD_DIR)

install: all
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

windows:
	cmake -S . -B $(WINDOWS_BUILD_DIR) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DPIXDEX_BUILD_TESTS=OFF $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	sh tools/check-windows-imports.sh $(WINDOWS_BUILD_DIR)/pixdex/pixdex.exe \
	  $(WINDOWS_BUILD_DIR)/swatchgrab/swatchgrab.exe \
	  $(WINDOWS_BUILD_DIR)/swatchdraw/swatchdraw.exe

test-windows: windows all
	sh tools/run-e2e-under-wine.sh $(WINDOWS_BUILD_DIR) $(BUILD_DIR) $(JOBS)

.PHONY: test-sanitize fuzz

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPIXDEX_WARNINGS_AS_ERRORS=ON "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS)

fuzz:
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIXDEX_BUILD_FUZZERS=ON \
	  -DPIXDEX_BUILD_TESTS=OFF -DPIXDEX_WARNINGS_AS_ERRORS=ON
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	sh fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

bench:
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DPIXDEX_BUILD_BENCHMARKS=ON -DPIXDEX_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/pixdex/nearest_colour_perftest
	$(BENCH_DIR)/bench/pixdex_process_bench $(BENCH_RUNS) $(BENCH_LOOP_RUNS)

clean:
	rm -rf $(BUILD_DIR)
