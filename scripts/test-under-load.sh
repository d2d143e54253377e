#!/usr/bin/env bash
# Shows that the end-to-end tests (and the shell's GUI scenarios) hold on a busy machine:
#   1. quiet:    once as they are, for a reference time;
#   2. busy:     once while another process keeps every core busy (stress-ng, else a busy loop,
#                at nice $ZARNU_LOAD_NICE, default 10);
#   3. parallel: twice at the same time, from two clones of this working tree (uncommitted
#                changes included), each with its own build.
# Every run must pass. Prints the wall-clock time of each run and how busy the machine was.
#   scripts/test-under-load.sh [--no-gui] [--no-quiet] [--no-busy] [--keep]
# Not part of `make test`: it takes a while (two extra builds, four runs of the suite).
# The runs use this tree's build as it is (scripts/build.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

gui=1 quiet=1 busy=1 keep=0
for arg in "$@"; do
  case $arg in
    --no-gui) gui=0 ;;
    --no-quiet) quiet=0 ;;
    --no-busy) busy=0 ;;
    --keep) keep=1 ;;
    *) echo "usage: $0 [--no-gui] [--no-quiet] [--no-busy] [--keep]" >&2; exit 2 ;;
  esac
done
load_nice=${ZARNU_LOAD_NICE:-10}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-under-load.XXXXXX")
load_pids=()
stop_load() {
  [ ${#load_pids[@]} -eq 0 ] && return 0
  kill "${load_pids[@]}" 2>/dev/null || true
  wait "${load_pids[@]}" 2>/dev/null || true
  load_pids=()
}
cleanup() {
  stop_load
  if [ "$keep" = 1 ]; then echo "kept $scratch"; else rm -rf "$scratch"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

load_average() { cut -d' ' -f1-3 /proc/loadavg; }
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
failures=0

# timed NAME TREE: the GUI scenarios (unless --no-gui), then the end-to-end tests of one tree,
# with their output in $scratch/NAME.log. Writes a result line to $scratch/NAME.result and
# returns non-zero if either failed.
timed() {
  local name=$1 tree=$2 log=$scratch/$1.log status=0 begin before times=""
  before=$(load_average)
  if [ "$gui" = 1 ]; then
    begin=$SECONDS
    (cd "$tree" && ctest --test-dir build -L gui --output-on-failure) >"$log" 2>&1 || status=$?
    times="GUI $(duration $((SECONDS - begin))), "
  fi
  begin=$SECONDS
  (cd "$tree" && npm run --silent e2e) >>"$log" 2>&1 || status=$?
  times+="e2e $(duration $((SECONDS - begin)))"
  local result=passed
  [ "$status" -eq 0 ] || result="FAILED, see $log"
  printf '  %-11s %-25s load %s at start, %s at end: %s\n' "$name" "$times" "$before" \
    "$(load_average)" "$result" | tee "$scratch/$name.result"
  return "$status"
}

start_load() {
  local cores
  cores=$(nproc)
  if ! command -v stress-ng >/dev/null; then
    local sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    echo "installing stress-ng"
    { "${sudo_cmd[@]}" apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq stress-ng >/dev/null; } ||
      echo "stress-ng could not be installed; a busy loop stands in"
  fi
  if command -v stress-ng >/dev/null; then
    nice -n "$load_nice" stress-ng --cpu "$cores" --timeout 0 --quiet &
    load_pids+=($!)
  else
    for _ in $(seq "$cores"); do
      nice -n "$load_nice" bash -c 'while :; do :; done' &
      load_pids+=($!)
    done
  fi
  echo "load: $cores busy workers at nice $load_nice"
}

# A clone of this working tree as it is now (a stash commit holds uncommitted changes), with
# its own build of what the runs need: the client, the server, the shell and the GUI scenarios'
# programs (zarnu_test_*). ccache is shared: with paths under $scratch rewritten and the build
# folder left out of the hash, the second clone (and later runs) reuse the first one's objects.
prepare_clone() {
  local dir=$1 snapshot
  snapshot=$(git -C "$repo" stash create 2>/dev/null || true)
  git clone --quiet --shared --no-checkout "$repo" "$dir"
  git -C "$dir" checkout --quiet --detach "${snapshot:-HEAD}"
  (
    cd "$dir"
    if command -v ccache >/dev/null; then
      export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache \
        CCACHE_BASEDIR=$scratch CCACHE_NOHASHDIR=1
    fi
    scripts/setup.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    mapfile -t targets < <(cmake --build build --target help |
      sed -n 's/^\.\.\. \(zarnu-server\|zarnu-desktop[-a-z]*\|zarnu_test_[a-z_]*\)$/\1/p')
    scripts/build.sh "${targets[@]}"
  ) >"$dir.build.log" 2>&1 || { echo "building $dir failed, see $dir.build.log" >&2; keep=1; exit 1; }
}

echo "machine: $(nproc) cores, load $(load_average)"
[ -x build/zarnu-desktop ] && [ -x build/zarnu-server ] && [ -f dist/index.html ] ||
  { echo "build this tree first (scripts/build.sh)" >&2; exit 1; }

if [ "$quiet" = 1 ]; then
  echo "--- quiet run"
  timed quiet "$repo" || failures=$((failures + 1))
fi

if [ "$busy" = 1 ]; then
  echo "--- busy run"
  start_load
  timed busy "$repo" || failures=$((failures + 1))
  stop_load
fi

echo "--- two clones in parallel (building them first)"
prepare_clone "$scratch/a"
prepare_clone "$scratch/b"
timed parallel-a "$scratch/a" &
first=$!
timed parallel-b "$scratch/b" &
second=$!
wait "$first" || failures=$((failures + 1))
wait "$second" || failures=$((failures + 1))

echo
echo "=== wall-clock times ($(nproc) cores)"
for name in quiet busy parallel-a parallel-b; do
  [ -f "$scratch/$name.result" ] && cat "$scratch/$name.result"
done
if [ "$failures" -gt 0 ]; then
  keep=1
  echo "FAILED: $failures run(s); logs in $scratch"
  exit 1
fi
echo "all runs passed"
