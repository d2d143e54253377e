#!/usr/bin/env bash
# The native commands' tests once more, built with ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DZARNU_SANITIZE=ON -DZARNU_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$(nproc)" --target zarnu_commands_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -L commands --output-on-failure
