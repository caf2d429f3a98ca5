# KOVALI Moziba Pro — make run · make test · make bench
SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD      := build
CMAKE_DIR  := $(BUILD)/cmake
JOBS       ?= $(shell nproc)
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD := 1

.PHONY: deps build interface host programme windows windows-croise run test test-ts test-unit test-host test-windows test-e2e bench clean

deps:
	@scripts/install-deps

interface: deps
	npx vite build

host: deps
	cmake -S host -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(CMAKE_DIR) -j $(JOBS)

build: interface host

# What `make run` needs, and only what changed: Vite runs when a source of the interface (tests
# aside) or the lock changed, and of the native build only the program is built (the test
# programs are `make test`'s).
SOURCES_INTERFACE := $(shell find interface -type f ! -name '*.test.ts' ! -name '*.test.tsx') \
  package-lock.json vite.config.ts tsconfig.json
INTERFACE_CONSTRUITE := $(BUILD)/interface/index.html
.DELETE_ON_ERROR:

$(INTERFACE_CONSTRUITE): $(SOURCES_INTERFACE) | deps
	npx vite build

programme: deps $(INTERFACE_CONSTRUITE)
	@test -f $(CMAKE_DIR)/CMakeCache.txt || cmake -S host -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(CMAKE_DIR) -j $(JOBS) --target kovali

# kovali.exe (static, interface embedded), its tests and its installer, cross-built with mingw-w64;
# the native build supplies the generator that embeds the interface. windows-croise is the
# cross-build alone, for when `make build` has just run (scripts/tester).
WINDOWS_DIR := $(BUILD)/cmake-windows
windows: interface host
	@$(MAKE) --no-print-directory windows-croise

windows-croise:
	@scripts/install-deps windows
	@test -x $(CMAKE_DIR)/kovali_generer_actifs || { echo "La construction native manque : lancez d'abord « make build »." >&2; exit 1; }
	cmake -S host -B $(WINDOWS_DIR) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/host/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DKOVALI_GENERATEUR=$(CURDIR)/$(CMAKE_DIR)/kovali_generer_actifs >/dev/null
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target kovali kovali_tests
	makensis -V2 -DPROGRAMME=$(CURDIR)/$(BUILD)/windows/kovali.exe -DVERSION_NSH=$(CURDIR)/$(BUILD)/windows/kovali-version.nsh \
	  -DSORTIE=$(CURDIR)/$(BUILD)/windows/kovali-setup.exe host/installeur/kovali.nsi

run: programme
	@scripts/demarrer

test: deps
	@scripts/tester

test-ts: deps
	npx tsc --noEmit -p tsconfig.json
	npx eslint --no-warn-ignored interface e2e bench playwright.config.ts vite.config.ts

test-unit: deps
	npx vitest run

test-host: deps
	@scripts/tester-hote

test-windows: deps
	@scripts/tester-windows

test-e2e: build
	npx playwright test

bench: build
	@scripts/bancs

clean:
	rm -rf $(BUILD)
