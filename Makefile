# make run: install what is missing, build, start the player on the bundled demo.
# make test: install, build, run the whole suite.
# make libref: rewrite docs/lib-reference.md from the Lib tables of a headless run.
# make asan: the whole suite with the address, undefined-behaviour and leak sanitizers (build/asan).
# make fuzz-lib: the Lib fuzzer over many seeds under the address and undefined-behaviour
#   sanitizers (build/asan; FUZZ_SEEDS, FUZZ_CALLS).
# make tsan: the thread sanitizer on the tests of threads, sessions, sockets, the page server,
#   SQLite, the Lua VMs and their tables, the kit loop, sounds and the player binary (build/tsan).
BUILD_DIR ?= build/release
BUNDLE ?= examples/hello
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench libref clean asan tsan fuzz-lib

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

# Reports of third-party code alone are suppressed, each with its reason, in tools/sanitizers/.
SUPPRESS := $(CURDIR)/tools/sanitizers
SANITIZER_JOBS ?= 3
# Extra ctest arguments, e.g. SANITIZER_TESTS='-R HeadlessRun' to rerun a few.
SANITIZER_TESTS ?=
# intercept_tls_get_addr=0: this compiler's runtime guesses the bounds of a dynamic TLS block from
# the 16 bytes before it whenever the block starts 16 bytes into a page, and those bytes are its
# own heap header; the leak check then scans a nonsense range and crashes at exit (the GL
# driver's blocks land there by heap layout alone). The loader's allocations, TLS blocks among
# them, stay roots of the leak check without it.
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:intercept_tls_get_addr=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions=$(SUPPRESS)/lsan.supp
TSAN_ENV := TSAN_OPTIONS=suppressions=$(SUPPRESS)/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1
TSAN_TESTS := test_runtime_core test_runtime_thread test_runtime_net test_net test_lua test_lua_threads test_lua_session \
	test_app_db test_kit_app test_kit_media test_lua_api test_player

asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(SANITIZER_JOBS)
	cd build/asan && $(ASAN_ENV) ctest --output-on-failure -j $(SANITIZER_JOBS) $(SANITIZER_TESTS)

# The Lib fuzzer's long run: seeds as "1-50" or "3,7,9", calls per place (main, threads, pages).
FUZZ_SEEDS ?= 1-50
FUZZ_CALLS ?= 3000
fuzz-lib: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(SANITIZER_JOBS) --target kestrin module_luajit module_sqlite3 loopback_only
	$(ASAN_ENV) bash fuzz/lua/run_lib_fuzzer.sh --player build/asan/bin/kestrin \
		--preload build/asan/bin/test_preloads/libloopback_only.so --out build/asan/lib_fuzzer_runs \
		--seeds $(FUZZ_SEEDS) --calls $(FUZZ_CALLS) --deadline 900

tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(SANITIZER_JOBS) --target $(TSAN_TESTS) module_luajit module_sqlite3
	cd build/tsan && $(TSAN_ENV) ctest --output-on-failure -j $(SANITIZER_JOBS) $(SANITIZER_TESTS) -L '^($(shell echo $(TSAN_TESTS) | tr ' ' '|'))$$'

clean:
	rm -rf build
