# make run: install what is missing, build, start the player on the bundled demo.
# make test: install, build, run the whole suite.
BUILD_DIR ?= build/release
BUNDLE ?= examples/hello
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset release -B $(BUILD_DIR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/kestrin $(BUNDLE)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@for b in $(BUILD_DIR)/benchmarks/*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b" --benchmark_min_time=0.2; done; true

clean:
	rm -rf build
