.PHONY: setup build run test test-package deb bench fmt lint fuzz

setup:
	scripts/setup.sh

build: setup
	scripts/build.sh

run:
	scripts/run.sh

test:
	scripts/test.sh

deb:
	scripts/package-deb.sh

test-package:
	tests/package/run.sh

# Every fuzz target for FUZZ_SECONDS (default 120) seconds each, one after another.
fuzz:
	scripts/fuzz.sh

bench: build
	bench/run.sh

fmt:
	npx prettier --write client tests assets
	find shell server fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

lint:
	npm run --silent typecheck
	npm run --silent lint
	find shell server fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror
