# Thin front door over CMake. Every target installs missing packages first.
BUILD   ?= build
TYPE    ?= RelWithDebInfo
JOBS    ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
PREFIX  ?= /usr/local

# The programs, the default scene and the man pages; the tests and benchmarks are built by `make test`.
PROGRAMS := texcoord-viewer texcoord-scene default_scene man_pages changelog

.PHONY: all deps test-deps configure build run screenshot test bench bench-docs sanitize memcheck fuzz install package clean

all: build

# What building and running need; test-deps adds what the suite needs.
deps:
	@scripts/install-deps.sh build
test-deps:
	@scripts/install-deps.sh test

# A new build tree leaves the tests out until `make test` asks for them.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) \
	  $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

run: build
	$(BUILD)/bin/texcoord-viewer

# The README's picture: the default scene's first frame, drawn with no display.
screenshot: build
	env -u DISPLAY $(BUILD)/bin/texcoord-viewer --output docs/screenshot.png

# The suite runs with a home of its own that must stay empty: each test program moves into a
# private home of its own, and a last test proves that nothing was written here meanwhile.
test_home = HOME=$(abspath $(1))/test-home XDG_CACHE_HOME=$(abspath $(1))/test-home/.cache \
  XDG_CONFIG_HOME=$(abspath $(1))/test-home/.config XDG_STATE_HOME=$(abspath $(1))/test-home/.local/state \
  XDG_DATA_HOME=$(abspath $(1))/test-home/.local/share MESA_SHADER_CACHE_DIR=$(abspath $(1))/mesa-shader-cache

test: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	$(call test_home,$(BUILD)) scripts/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The viewer and the default scene go to PREFIX/lib/texcoord-viewer, with links in PREFIX/bin.
# The MIME and desktop databases of PREFIX are brought up to date, as a package's triggers do,
# so file managers know the model types there (not for a staged install into DESTDIR).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
	@if [ -z "$(DESTDIR)" ]; then \
	  ! command -v update-mime-database >/dev/null || update-mime-database $(PREFIX)/share/mime; \
	  ! command -v update-desktop-database >/dev/null || update-desktop-database -q $(PREFIX)/share/applications; \
	fi

# A Debian package in $(BUILD), checked for its files and its dependencies.
package: build
	@scripts/install-deps.sh package
	cd $(BUILD) && cpack -G DEB
	scripts/check-package.sh $(BUILD)/texcoord-viewer_*.deb

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer, no recovery.
# Every report of any process (tests, the viewers they start, the scene tool) lands in
# $(SAN_BUILD)/findings; one report fails the run.
SAN_BUILD    := build-sanitize
SAN_FLAGS    := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SAN_FINDINGS := $(CURDIR)/$(SAN_BUILD)/findings
SAN_ENV      := ASAN_OPTIONS=log_path=$(SAN_FINDINGS)/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
                UBSAN_OPTIONS=log_path=$(SAN_FINDINGS)/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp

sanitize: test-deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS="$(SAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(SAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SAN_FLAGS)" >/dev/null
	@rm -rf $(SAN_FINDINGS) && mkdir -p $(SAN_FINDINGS)
	@$(SAN_ENV) cmake --build $(SAN_BUILD) -j $(JOBS)
	@$(SAN_ENV) $(call test_home,$(SAN_BUILD)) scripts/with-display.sh ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS); \
	  status=$$?; scripts/sanitizer-findings.sh $(SAN_FINDINGS) && exit $$status

# The real viewer under valgrind memcheck: start-up, frames, the menu, a resize, Escape. Any
# error with the viewer's own code on its stack fails it.
memcheck:
	@scripts/install-deps.sh memcheck
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target viewer_memcheck
	LP_NUM_THREADS=$${LP_NUM_THREADS:-2} scripts/with-display.sh $(BUILD)/bin/viewer_memcheck

# libFuzzer targets built with clang (ASan and UBSan on), each run FUZZ_SECONDS seconds.
FUZZ_BUILD   := build-fuzz
FUZZ_TARGETS := geometry tga model result cache text
FUZZ_FLAGS   := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer

fuzz:
	@scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTEXCOORD_FUZZ=ON -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzzer,$(FUZZ_TARGETS))
	@scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# Release build in build-bench/, scenes of 10k to 10M vertices made once, every figure printed
# and the report written into build-bench/PERFORMANCE.md; bench-docs puts the last run's report
# into docs/.
bench:
	@scripts/install-deps.sh bench
	JOBS=$(JOBS) scripts/bench.sh

bench-docs:
	@scripts/install-deps.sh bench
	scripts/bench.sh --docs

clean:
	rm -rf build build-*
