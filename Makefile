# gamehost: `make run` plays the main job, `make test` checks the formatting, builds Release (warnings are
# errors there too) and runs every test in the sanitizer build.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
TSAN_DIR := build/tsan
# Seconds each fuzz target runs, and how many run at once.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 5
# The test programs whose code runs threads: downloads, log writer, HTTP and the dispatcher, game-server
# client, SDK callbacks, devserver.
TSAN_SUITES := test_assets test_diag test_net test_sdk test_devserver

.PHONY: run test bench deps release release-build format format-check clean fuzz tsan

deps:
	bash scripts/install-deps.sh

release: deps
	$(MAKE) release-build

release-build:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGAMEHOST_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: release
	$(RELEASE_DIR)/tools/demo/gamehost-demo

test: deps format-check
	$(MAKE) release-build
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DGAMEHOST_SANITIZE=ON -DGAMEHOST_TESTS=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) tsan

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DGAMEHOST_TESTS=OFF -DGAMEHOST_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	for b in $$(find $(BENCH_DIR)/bench -maxdepth 3 -type f -executable -name 'bench_*' | sort); do echo "== $$b"; $$b || exit 1; done

# The libFuzzer targets of fuzz/ (clang), each run for FUZZ_SECONDS on the seeds and the packed demo content.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAMEHOST_SANITIZE=ON -DGAMEHOST_FUZZ=ON -DGAMEHOST_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets gamehost-pack
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The threaded suites under the thread sanitizer (suppressions in tsan.supp, each with its reason).
tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DGAMEHOST_TSAN=ON -DGAMEHOST_TESTS=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_SUITES)
	scripts/run-tsan.sh $(TSAN_DIR) $(TSAN_SUITES)

# Every C and C++ file of the repository (build folders are not tracked).
SOURCES = git ls-files '*.h' '*.cpp' '*.c'

format:
	$(SOURCES) | xargs clang-format -i

# Fails on the first file whose formatting differs from .clang-format.
format-check:
	$(SOURCES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
