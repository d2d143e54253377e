#!/usr/bin/env bash
# Installs the Debian packages of a list file (one a line, # comments) that are not installed
# yet. Safe to repeat. Uses sudo when not run as root.
#   scripts/apt-install.sh LIST_FILE
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 LIST_FILE" >&2; exit 2; }

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' "$1")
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
