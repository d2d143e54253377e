#!/usr/bin/env bash
# Runs every test: native unit and integration tests, the native commands again under
# AddressSanitizer + UndefinedBehaviorSanitizer, client unit tests, and the end-to-end
# tests in Chromium and in the real shell under Xvfb, and the release package (built, checked,
# installed, run from its desktop entry and removed again).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

failed=()
step() {
  local name=$1; shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
}

step "client typecheck" npm run --silent typecheck
step "client lint" npm run --silent lint
step "native tests" ctest --test-dir build --output-on-failure -j2
step "native sanitizers" scripts/test-sanitized.sh
step "client unit tests" npm test --silent
step "end-to-end tests" npm run --silent e2e
step "release package" tests/package/run.sh

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test suites passed"
