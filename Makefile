# Thin wrapper over CMake: `make run` builds and starts the engine, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build engine run test test-long bench clean test-asan test-tsan ci fuzz windows test-windows

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The engine alone: a compiler and CMake are all it needs (a first configure leaves the tests
# out, so it needs neither GoogleTest nor Python; make test adds them).
engine:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DQUENTAR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target quentar

run: engine
	./$(BUILD)/quentar

# A build configured without the tests, or without GoogleTest, is configured again with them
# (GoogleTest may have been installed since). Configuring fails when Python 3.11 is missing.
test: $(BUILD)/CMakeCache.txt
	@grep -q '^QUENTAR_TESTS_BUILT:INTERNAL=ON' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DQUENTAR_TESTS=ON >/dev/null
	@! grep -q '^QUENTAR_TESTS_BUILT:INTERNAL=NO_GTEST' $(BUILD)/CMakeCache.txt || \
	  { echo "make test needs GoogleTest: sudo apt-get install libgtest-dev"; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same with the deep perft counts (about a minute more).
test-long:
	QUENTAR_LONG_TESTS=1 $(MAKE) test

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUENTAR_BENCHMARKS=ON
	cmake --build build-bench -j $(JOBS) --target quentar_bench
	./build-bench/quentar_bench

# Quality gates (README "Quality gates"): the whole test suite again under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer; `ci` is what .ci/run runs. Each gate
# configures its directory afresh, so no setting left from an earlier configure survives (the
# build itself stays incremental), and ctest checks that its engine really is instrumented.
test-asan:
	rm -f build-asan/CMakeCache.txt
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DQUENTAR_SANITIZE=address $(CMAKE_FLAGS)"

# The thread gate takes the test areas where threads run (search with the shared tables, smp,
# and the pawn hash, which search threads share) and every session and fuzz case; the
# single-threaded areas run under the other two.
test-tsan:
	rm -f build-tsan/CMakeCache.txt
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DQUENTAR_SANITIZE=thread '-DQUENTAR_TEST_AREAS=search;smp;eval' $(CMAKE_FLAGS)"

ci: test test-asan test-tsan

# Long fuzz run of the engine in $(BUILD) (`make fuzz BUILD=build-asan` after `make test-asan`
# fuzzes the sanitizer build); failing cases land in tests/fuzz/regressions.
FUZZ_CASES ?= 100000
FUZZ_SEED ?= long
fuzz: build
	python3 tests/fuzz/uci_fuzz.py --binary $(BUILD)/quentar --cases $(FUZZ_CASES) --seed $(FUZZ_SEED) --jobs $(JOBS)

# Windows: build-windows/quentar.exe, cross-compiled with MinGW-w64 and statically linked, for
# any x86-64 processor of the last fifteen years (POPCNT and SSE4.2). test-windows runs the
# scripted sessions and a short fuzz run on it under Wine.
WINDOWS_ARCH ?= x86-64-v2
windows:
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DQUENTAR_NATIVE=OFF -DQUENTAR_TESTS=OFF -DCMAKE_CXX_FLAGS=-march=$(WINDOWS_ARCH)
	cmake --build build-windows -j $(JOBS) --target quentar

test-windows: windows
	bash tests/windows/wine_check.sh build-windows/quentar.exe

clean:
	rm -rf $(BUILD) build-bench build-asan build-tsan build-windows
