#!/usr/bin/env bash
# Builds the client into dist/ and the native programs into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
