#!/usr/bin/env bash
# Runs every test: native unit and integration tests, the native commands again under
# AddressSanitizer + UndefinedBehaviorSanitizer, the fuzz targets over their corpora, a few
# SIGKILLs of a busy server and a short soak, client unit tests, and the end-to-end
# tests in Chromium and in the real shell under Xvfb, and the release package (built, checked,
# installed, run from its desktop entry and removed again).
#
# After the build and the native tests, two lanes run side by side. In front, the client unit
# tests and the short crash and soak runs. Beside them, at a lower priority so the front keeps
# its pace, the work that only needs processor time: the client's type check and lint, the
# sanitizer build and its tests, the fuzz targets over their corpora, the release package's build
# and the check of its contents. The front lane prints as it goes, the lane beside when it is
# done. Then the end-to-end tests run alone, and last the package is installed and run from its
# desktop entry.
#
# Each stage prints its name, how long it took and the processor time it used (on a shared or
# busy machine the processor time is the steadier figure), and a summary closes the run.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-test.XXXXXX")
results=$work/results # one line a finished stage: name, result, times, lane
beside_pid=
self=$$  # the lane's shell, whose finished children's processor time the stages read
lane=

# stop_tree PID: ends a process and everything it started.
stop_tree() {
  local pids
  pids=$(ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END { for (p in parent) for (q = p; q != "" && q > 1; q = parent[q]) if (q == root) { print p; break } }')
  # shellcheck disable=SC2086 # one pid a word
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
}
cleanup() {
  if [ -n "$beside_pid" ]; then
    stop_tree "$beside_pid"
    wait "$beside_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
# Processor seconds (user + system) used so far by the finished child processes of this lane.
cpu_seconds() { awk -v tick="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / tick }' "/proc/$self/stat"; }

# stage NAME COMMAND...: runs one stage and notes its result and times.
stage() {
  local name=$1 begin=$SECONDS cpu_begin status=0 result times
  cpu_begin=$(cpu_seconds)
  shift
  echo "=== $name"
  "$@" || status=$?
  result=ok
  [ "$status" -eq 0 ] || result="FAILED ($status)"
  times="$(duration $((SECONDS - begin))), cpu $(duration $(($(cpu_seconds) - cpu_begin)))"
  echo "=== $name: $result in $times"
  printf '%s\t%s\t%s\t%s\n' "$name" "$result" "$times" "$lane" >>"$results"
  return "$status"
}

finish() {
  local failed
  echo
  echo "=== summary"
  awk -F'\t' '{ printf "  %-20s %-12s %-22s %s\n", $1, $2, $3, $4 }' "$results"
  echo "  total: $(duration $((SECONDS - started))), cpu $(duration "$(cpu_seconds)")"
  failed=$(awk -F'\t' '$2 != "ok" { printf "%s%s", sep, $1; sep = ", " }' "$results")
  if [ -n "$failed" ]; then
    echo "FAILED: $failed"
    exit 1
  fi
  echo "all test suites passed"
}

# Nothing can be tested without the tools and a build.
if ! stage "setup" scripts/setup.sh || ! stage "build" scripts/build.sh; then
  finish
fi

# The release package, built from this tree. Its build finds the objects of the build above in
# the compiler cache (same flags) and the client in dist/, so it costs little.
package_build() {
  local out
  out=$(scripts/package-deb.sh) || return
  echo "$out"
  echo "${out##*$'\n'}" >"$work/deb"
}

beside() {
  self=$BASHPID lane=beside
  renice -n 10 -p "$self" >/dev/null
  stage "client typecheck" npm run --silent typecheck || true
  stage "client lint" npm run --silent lint || true
  stage "native sanitizers" scripts/test-sanitized.sh || true
  stage "fuzz regression" scripts/fuzz.sh --regression || true
  if stage "package build" package_build; then
    stage "package contents" tests/package/check-contents.sh "$(cat "$work/deb")" || true
  fi
}
# The native tests include desktop sessions that wait on real time: they run before the lane
# beside starts.
stage "native tests" ctest --test-dir build --output-on-failure -j2 || true

beside </dev/null >"$work/beside.log" 2>&1 &
beside_pid=$!

stage "crash test (short)" env CRASH_ROUNDS=3 scripts/crash-test.sh || true
stage "soak (short)" env SOAK_SECONDS=20 SOAK_WARM_UP=3 SOAK_CHATS=20 SOAK_EVENTS=50 SOAK_CLIENTS=6 \
  SOAK_STREAMS=3 SOAK_MEMORY_BUDGET=-1 bench/soak/run.sh || true
stage "client unit tests" npm test --silent || true

# The end-to-end tests wait on real time (a poll, a stream's silence, a window shown): they run
# once the lane beside is done, on a machine that has nothing else to do.
echo "=== waiting for the stages beside: type check, lint, sanitizers, fuzz regression, package build and contents"
wait "$beside_pid" || true
beside_pid=
cat "$work/beside.log"

stage "end-to-end tests" npm run --silent e2e || true

# Installs the package on this machine and runs it: after everything else, which it would disturb.
if [ -s "$work/deb" ]; then
  stage "package install" tests/package/install-run.sh "$(cat "$work/deb")" || true
fi
finish
