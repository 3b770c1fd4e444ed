# Thin front door over CMake. Every target installs missing packages first.
BUILD   ?= build
TYPE    ?= RelWithDebInfo
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local

.PHONY: all deps configure build run test install package clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/texcoord-viewer

test: build
	scripts/with-display.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The viewer and the default scene go to PREFIX/lib/texcoord-viewer, with links in PREFIX/bin.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package in $(BUILD), checked for its files and its dependencies.
package: build
	cd $(BUILD) && cpack -G DEB
	scripts/check-package.sh $(BUILD)/texcoord-viewer_*.deb

clean:
	rm -rf build build-*
