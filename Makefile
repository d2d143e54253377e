.PHONY: setup build run test test-package deb bench fmt lint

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

bench: build
	bench/run.sh

fmt:
	npx prettier --write client tests assets
	find shell server -name '*.cpp' -o -name '*.h' | xargs clang-format -i

lint:
	npm run --silent typecheck
	npm run --silent lint
	find shell server -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror
