# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: run build test tsan bench fuzz format

# Package lists in scripts/packages-*.txt: build, run, test, tools (bench, fuzz, format).
build:
	@bash scripts/setup.sh build run
	@cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAV_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: build
	@./build/release/src/app/tavolinai

test:
	@bash scripts/setup.sh build run test
	@cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=ON >/dev/null
	@cmake --build build/test -j $(JOBS)
	@cd build/test && ctest --output-on-failure -j $(JOBS)

# The tests that exercise worker threads (script queue, selection owner, keyring, speech) under ThreadSanitizer.
tsan:
	@bash scripts/setup.sh build run test
	@cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTAV_TSAN=ON >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target tav_worker_tests
	@cd build/tsan && ctest --output-on-failure -j $(JOBS) -L workers

bench:
	@bash scripts/setup.sh build tools
	@cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTAV_TESTS=OFF -DTAV_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@bash scripts/run-benchmarks.sh build/bench

fuzz:
	@bash scripts/setup.sh build tools
	@cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
		-DCMAKE_CXX_COMPILER=clang++ -DTAV_TESTS=OFF -DTAV_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@echo "Fuzz targets are in build/fuzz/fuzz/<area>/. Run one with a scratch corpus first (libFuzzer writes"
	@echo "new inputs into the first folder), seeds after it:"
	@echo "  build/fuzz/fuzz/<area>/<target> -max_total_time=300 \$$(mktemp -d) fuzz/corpus/<target>"

format:
	@bash scripts/setup.sh tools
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i
