# Front end to the CMake build.
#   make                      build the three programs (and the tests)
#   make demo                 build, then run pixdex on the sample picture
#   make test                 build, then run every test with CTest
#   make install PREFIX=dir   put the programs into dir/bin
#   make bench                build and run the benchmarks

BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure demo test install bench clean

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

clean:
	rm -rf $(BUILD_DIR)
