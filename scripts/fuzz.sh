#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer + UBSan) into build-fuzz/ and
# runs them one after another, one process each.
#   scripts/fuzz.sh [TARGET...]               fuzz each for FUZZ_SECONDS (default 120) seconds;
#                                              new inputs go to build-fuzz/corpus/TARGET, crashes
#                                              and their inputs to build-fuzz/findings/TARGET
#   scripts/fuzz.sh --regression [TARGET...]  run each over its seed corpus (fuzz/corpus/TARGET)
#                                              and then a few seconds more (FUZZ_SECONDS, default 5)
#   scripts/fuzz.sh --merge [TARGET...]       add to fuzz/corpus/TARGET the inputs of
#                                              build-fuzz/corpus/TARGET that reach code it does not
# A finding that is fixed keeps its input in fuzz/corpus/TARGET, so the regression run repeats it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fuzz
case "${1:-}" in
  --regression | --merge)
    mode=${1#--}
    shift
    ;;
esac
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls fuzz/corpus)
seconds=${FUZZ_SECONDS:-$([ "$mode" = regression ] && echo 5 || echo 120)}

scripts/apt-install.sh scripts/apt-packages-fuzz.txt
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZARNU_FUZZ=ON -DZARNU_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build=()
for t in "${targets[@]}"; do build+=(--target "fuzz_$t"); done
cmake --build build-fuzz -j"$(nproc)" "${build[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  findings=build-fuzz/findings/$t
  mkdir -p "$corpus" "$findings"
  if [ "$mode" = merge ]; then
    echo "=== merge $t"
    build-fuzz/fuzz/"$t" -merge=1 "fuzz/corpus/$t" "$corpus" -timeout=10 -rss_limit_mb=2048 \
      2>"$findings/last-merge.log" || { failed+=("$t"); tail -20 "$findings/last-merge.log"; }
    grep -E 'MERGE-OUTER: [0-9]+ new files' "$findings/last-merge.log" || true
    continue
  fi
  if [ "$mode" = regression ]; then
    # New inputs go to a scratch folder: the regression run leaves nothing behind.
    corpus=$(mktemp -d)
  fi
  echo "=== fuzz $t: ${seconds}s"
  # One process, one job: the machine is shared. Every seed runs first, then the mutations.
  if ! build-fuzz/fuzz/"$t" "$corpus" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$findings/" -print_final_stats=1 \
      $( [ -f "fuzz/dict/$t.dict" ] && echo "-dict=fuzz/dict/$t.dict" ) 2>"$findings/last-run.log"; then
    failed+=("$t")
    tail -40 "$findings/last-run.log"
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ *DONE)' "$findings/last-run.log" || true
  fi
  if [ "$mode" = regression ]; then rm -rf "$corpus"; fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in build-fuzz/findings/)"
  exit 1
fi
echo "fuzz: no findings"
