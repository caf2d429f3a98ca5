# KOVALI Moziba Pro — make run · make test · make bench
SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD      := build
CMAKE_DIR  := $(BUILD)/cmake
JOBS       ?= $(shell nproc)
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD := 1

.PHONY: deps build interface host run test test-ts test-unit test-host test-e2e bench clean

deps:
	@scripts/install-deps

interface: deps
	npx vite build

host: deps
	cmake -S host -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(CMAKE_DIR) -j $(JOBS)

build: interface host

run: build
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

test-e2e: build
	npx playwright test

bench: build
	@scripts/bancs

clean:
	rm -rf $(BUILD)
