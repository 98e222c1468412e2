# make run: install, build and start the client.  make test: install, build, run every test.
# make fuzz: build the fuzz targets with clang in build-fuzz/ and run each for FUZZ_SECONDS.
# make test-stress: the suite 3 times in a row at ctest -j 16 beside 4 busy
# loops; STRESS_CORES=2 runs it once pinned to 2 cores at -j 4 instead.
BUILD ?= build
JOBS ?= $(shell nproc)
# ctest runs twice as many tests as there are cores: most of a test's time is
# spent waiting for its servers, windows and timers (the stress runs hold the
# suite at that and beyond).
TEST_JOBS ?= $(shell echo $$((2 * $(JOBS))))
CMAKE_FLAGS ?=
# Build settings for a first, uncached build: unity units and line tables only
# as debug information. UNITY_FLAGS=-DORVAN_UNITY_BUILD=OFF builds file by
# file, which rebuilds quicker after a change to one file.
UNITY_FLAGS ?= -DORVAN_UNITY_BUILD=ON
BUILD_FLAGS ?= -DORVAN_DEBUG_LINES_ONLY=ON $(UNITY_FLAGS)
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# Test folders (or single test files) of each sanitizer build (empty: every
# test). The address build also takes the parsers of outside input with their
# crafted inputs (richcore on) and the fuzz targets' corpus replays (fuzz).
ASAN_TESTS ?= fuzz;core/xmpp;core/im;core/db;core/messaging;sdk/litework;sdk/liteapp;sdk/p2ptunnel;migrate;setup/dx;richcore;sdk/ft;sdk/libkqwf-base/srcs/http/parser;sdk/libkqwf-base/srcs/base/json;common/util/tests/XmlDepthTest;client/framework/tests/WndDescriptionTest;client/framework/tests/ResourcePackTest;client/chat/tests/ChatTextEditTest;core/base/tests/JsonScanTest;core/base/tests/JsonTextTest;core/cms/tests/CMSGetStructGroupsDataTest
TSAN_TESTS ?= core/xmpp;core/im;core/messaging;sdk/litework;sdk/liteapp
# Stress runs: all cores, or the first STRESS_CORES of them (taskset); each run
# is cut after STRESS_MINUTES.
STRESS_CORES ?=
ifeq ($(STRESS_CORES),)
STRESS_RUNS ?= 3
STRESS_JOBS ?= 16
STRESS_BUSY ?= 4
else
STRESS_RUNS ?= 1
STRESS_JOBS ?= $(shell echo $$((2 * $(STRESS_CORES))))
STRESS_BUSY ?= 0
endif
STRESS_MINUTES ?= 40

.PHONY: all bootstrap configure build test test-stress test-sanitize sanitize-build bench fuzz run clean

all: build

bootstrap:
	@bash scripts/bootstrap.sh

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja $(BUILD_FLAGS) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) || { bash $(CURDIR)/scripts/test-failures.sh .; exit 1; }

# The suite under load: STRESS_RUNS runs in a row at -j STRESS_JOBS beside
# STRESS_BUSY busy loops, which the script starts and always stops.
test-stress: build
	@bash scripts/test-stress.sh $(BUILD) $(STRESS_RUNS) $(STRESS_JOBS) $(STRESS_BUSY) "$(STRESS_CORES)" $(STRESS_MINUTES)

# sanitize_build(<sanitizer>, <build dir>, <test folders>): builds the tests of
# those folders with the sanitizer in a build folder of its own, with clang,
# which builds the instrumented code in about two thirds of GCC's time (a
# folder that another compiler configured is configured afresh).
define sanitize_build
	@if [ -f $(2)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$$' $(2)/CMakeCache.txt; then \
	  rm -rf $(2)/CMakeCache.txt $(2)/CMakeFiles; fi
	@cmake -S . -B $(2) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=Sanitize -DORVAN_SANITIZE=$(1) \
	  -DORVAN_BUILD_BENCH=OFF -DORVAN_TEST_FOLDERS="$(3)" $(UNITY_FLAGS) $(CMAKE_FLAGS)
	@cmake --build $(2) --target orvan_tests -j $(JOBS)
endef

# sanitize(<sanitizer>, <build dir>, <test folders>): builds them and runs them.
define sanitize
	$(call sanitize_build,$(1),$(2),$(3))
	@cd $(2) && ctest --output-on-failure -j $(TEST_JOBS) || { bash $(CURDIR)/scripts/test-failures.sh .; exit 1; }
endef

test-sanitize: bootstrap
	$(call sanitize,address,build-asan,$(ASAN_TESTS))
	$(call sanitize,thread,build-tsan,$(TSAN_TESTS))

# The two sanitizer builds of test-sanitize, without running their tests.
sanitize-build: bootstrap
	$(call sanitize_build,address,build-asan,$(ASAN_TESTS))
	$(call sanitize_build,thread,build-tsan,$(TSAN_TESTS))

# The display is checked first: without one nothing is built or started, and
# make says why in one line.
run:
	$(if $(DISPLAY),,$(error make run: no display; set DISPLAY, or run it under xvfb-run (xvfb-run -a make run)))
	@$(MAKE) --no-print-directory build
	@HOSTILE=$(HOSTILE) DEVSERVER_ARGS="$(DEVSERVER_ARGS)" bash scripts/run.sh $(BUILD)


# Every benchmark program runs, even after one fails; make fails if any did.
bench: build
	@status=0; for b in $(BUILD)/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || status=1; fi; \
	done; exit $$status

fuzz:
	@bash scripts/bootstrap.sh
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DORVAN_BUILD_FUZZ=ON \
		-DORVAN_BUILD_TESTS=OFF -DORVAN_BUILD_BENCH=OFF
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target orvan_fuzz
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD) build-asan build-tsan
