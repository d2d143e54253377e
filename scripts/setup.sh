#!/usr/bin/env bash
# Installs what building, running and testing need. Safe to repeat: it only installs
# what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' scripts/apt-packages.txt)
missing=()
for p in "${packages[@]}"; do
  # node/npm may come from elsewhere; only ask apt for them when the command is missing.
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm ci only when node_modules was not installed from this very lock file.
if [ ! -f node_modules/.zarnu-lock ] || ! cmp -s package-lock.json node_modules/.zarnu-lock; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json node_modules/.zarnu-lock
fi
