#!/usr/bin/env bash
# Runs every test: native unit and integration tests, the native commands again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the fuzz targets over their corpora, a few
# SIGKILLs of a busy server and a short soak, client unit tests, and the end-to-end
# tests in Chromium and in the real shell under Xvfb, and the release package (built, checked,
# installed, run from its desktop entry and removed again).
# Each stage prints its name and how long it took, and a summary closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
failed=()
summary=()

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

summarise() {
  echo
  echo "=== summary"
  printf '%s\n' "${summary[@]}"
  echo "  total: $(duration $((SECONDS - started)))"
}

# stage NAME COMMAND...: runs one stage and notes its result and time.
stage() {
  local name=$1 begin=$SECONDS status=0 result
  shift
  echo "=== $name"
  "$@" || status=$?
  result=ok
  if [ "$status" -ne 0 ]; then
    result="FAILED ($status)"
    failed+=("$name")
  fi
  echo "=== $name: $result in $(duration $((SECONDS - begin)))"
  summary+=("$(printf '  %-20s %-12s %s' "$name" "$result" "$(duration $((SECONDS - begin)))")")
  return "$status"
}

# Nothing can be tested without the tools and a build.
if ! stage "setup" scripts/setup.sh || ! stage "build" scripts/build.sh; then
  summarise
  echo "FAILED: ${failed[*]}"
  exit 1
fi

stage "client typecheck" npm run --silent typecheck || true
stage "client lint" npm run --silent lint || true
stage "native tests" ctest --test-dir build --output-on-failure -j2 || true
stage "native sanitizers" scripts/test-sanitized.sh || true
stage "fuzz regression" scripts/fuzz.sh --regression || true
stage "crash test (short)" env CRASH_ROUNDS=3 scripts/crash-test.sh || true
stage "soak (short)" env SOAK_SECONDS=20 SOAK_WARM_UP=3 SOAK_CHATS=20 SOAK_EVENTS=50 SOAK_CLIENTS=6 \
  SOAK_STREAMS=3 SOAK_MEMORY_BUDGET=-1 bench/soak/run.sh || true
stage "client unit tests" npm test --silent || true
stage "end-to-end tests" npm run --silent e2e || true
stage "release package" tests/package/run.sh || true

summarise
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test suites passed"
