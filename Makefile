# gamehost: `make run` plays the main job, `make test` checks the formatting, builds Release (warnings are
# errors there too) and runs every test in the sanitizer build.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench

.PHONY: run test bench deps release release-build format format-check clean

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

bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DGAMEHOST_TESTS=OFF -DGAMEHOST_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	for b in $$(find $(BENCH_DIR)/bench -maxdepth 3 -type f -executable -name 'bench_*' | sort); do echo "== $$b"; $$b || exit 1; done

# Every C and C++ file of the repository (build folders are not tracked).
SOURCES = git ls-files '*.h' '*.cpp' '*.c'

format:
	$(SOURCES) | xargs clang-format -i

# Fails on the first file whose formatting differs from .clang-format.
format-check:
	$(SOURCES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
