#!/usr/bin/env bash
# Builds the client into dist/ and the native programs into build/.
#   scripts/build.sh [TARGET...]     only these native targets (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
