# make run: install what is missing, build, start the player on the bundled demo.
# make test: install, build, run the whole suite.
# make libref: rewrite docs/lib-reference.md from the Lib tables of a headless run.
BUILD_DIR ?= build/release
BUNDLE ?= examples/hello
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench libref clean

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

libref: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrin module_luajit module_sqlite3
	LIBREF_OUT='$(CURDIR)/docs/lib-reference.md' KESTRIN_HEADLESS=1 KESTRIN_FRAMES=50 $(BUILD_DIR)/bin/kestrin tools/libref

clean:
	rm -rf build
