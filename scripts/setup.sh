#!/usr/bin/env bash
# Installs what building, running and testing need. Safe to repeat: it only installs
# what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/apt-install.sh scripts/apt-packages.txt

# npm ci only when node_modules was not installed from this very lock file.
if [ ! -f node_modules/.zarnu-lock ] || ! cmp -s package-lock.json node_modules/.zarnu-lock; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.zarnu-lock
fi
