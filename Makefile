# Thin wrapper over CMake: `make run` builds and starts the engine, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build engine run test test-long bench clean test-asan test-tsan ci fuzz windows test-windows \
	portable deb wasm web serve package test-wasm

all: build

# $(call configure,DIR,FIRST,FLAGS) configures DIR when it has no cache yet (with FIRST, options
# for a first configure only, such as a toolchain file) and again whenever FLAGS are given:
# CMake keeps every value it cached, so flags given to make would not reach an existing build.
define configure
	@if [ ! -f $(1)/CMakeCache.txt ]; then set -x; cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release $(2) $(3); \
	elif [ -n "$(strip $(3))" ]; then set -x; cmake -S . -B $(1) $(3); fi
endef

build:
	$(call configure,$(BUILD),,$(CMAKE_FLAGS))
	cmake --build $(BUILD) -j $(JOBS)

# The engine alone: a compiler and CMake are all it needs (a first configure leaves the tests
# out, so it needs neither GoogleTest nor Python; make test adds them).
engine:
	$(call configure,$(BUILD),-DQUENTAR_TESTS=OFF,$(CMAKE_FLAGS))
	cmake --build $(BUILD) -j $(JOBS) --target quentar

run: engine
	./$(BUILD)/quentar

# A build configured without the tests, or without GoogleTest, is configured again with them
# (GoogleTest may have been installed since). Configuring fails when Python 3.11 is missing.
test:
	$(call configure,$(BUILD),,$(CMAKE_FLAGS))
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
	$(call configure,build-windows,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQUENTAR_TESTS=OFF,\
	  -DQUENTAR_NATIVE=OFF -DCMAKE_CXX_FLAGS=-march=$(WINDOWS_ARCH) $(CMAKE_FLAGS))
	cmake --build build-windows -j $(JOBS) --target quentar

test-windows: windows
	bash tests/windows/wine_check.sh build-windows/quentar.exe

# A binary for other machines: no CPU-specific instructions (the compiler's default target), in
# its own directory; make deb packages it for Debian and Ubuntu.
PORTABLE_BUILD ?= build-portable
portable:
	$(MAKE) engine BUILD=$(PORTABLE_BUILD) CMAKE_FLAGS="-DQUENTAR_NATIVE=OFF $(CMAKE_FLAGS)"

deb: portable
	cd $(PORTABLE_BUILD) && cpack -G DEB

# WebAssembly (README "In the browser and in Node"), with Debian's emscripten, Node and npm:
# build-wasm/ gets the two engines (threads and Asyncify), quentar.mjs (the engine as a Node
# program), the page (make web, served by make serve) and the npm package (make package).
# The emscripten's JS optimizer needs Debian's Node modules on its path.
WASM_ENV = NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
PORT ?= 8080

wasm:
	@command -v emcmake >/dev/null || { echo "make wasm needs emscripten: sudo apt-get install emscripten"; exit 1; }
	@test -f build-wasm/CMakeCache.txt || $(WASM_ENV) emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release
	$(WASM_ENV) cmake --build build-wasm -j $(JOBS)

# The page's board and rules and the browser tests' driver, as package-lock.json pins them.
node_modules/.package-lock.json: package.json package-lock.json
	npm ci --no-audit --no-fund

web: wasm node_modules/.package-lock.json
	node web/build.mjs build-wasm

serve: web
	node web/serve.mjs --port $(PORT) build-wasm/web

package: wasm
	cd build-wasm && npm pack --silent

# The WebAssembly tests: bench signature, sessions and a fuzz sample under Node for both builds,
# the packed package, and the page in headless Chromium (isolated and not). Two tests per core:
# the sessions and the page mostly wait.
test-wasm: web package
	cd build-wasm && ctest --output-on-failure --no-tests=error -j $$(( 2 * $(JOBS) ))

clean:
	rm -rf $(BUILD) build-bench build-asan build-tsan build-windows build-wasm $(PORTABLE_BUILD)
