#!/usr/bin/env bash
# Builds the client into dist/ and the native programs into build/.
#   scripts/build.sh [TARGET...]     only these native targets (default: all)
# The native programs get the release package's compiler and linker flags (debian/rules
# build-flags: optimised, hardened, with line tables for backtraces): the tests run programs built
# the way the package builds them, and the package build finds every object in the compiler cache.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run --silent build
eval "$(debian/rules --no-print-directory build-flags)"
# As debhelper's cmake build does: CMake does not read CPPFLAGS.
cmake -S . -B build -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="$CFLAGS $CPPFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
