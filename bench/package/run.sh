#!/usr/bin/env bash
# Size of the release package: the .deb a user downloads and what it takes once installed, next
# to the two programs it carries, so the rest of the package (client is inside the app) shows.
#   bench/package/run.sh [DEB]     (default: build/zarnu-desktop_*.deb, built with make deb if missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
deb=${1:-$(ls build/zarnu-desktop_*_amd64.deb 2>/dev/null | tail -n1 || true)}
[ -n "$deb" ] && [ -f "$deb" ] || deb=$(scripts/package-deb.sh | tail -n1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"

deb_kb=$(( ($(stat -c %s "$deb") + 1023) / 1024 ))
installed_kb=$(dpkg-deb -f "$deb" Installed-Size)
app_kb=$(( ($(stat -c %s "$work/usr/bin/zarnu-desktop") + 1023) / 1024 ))
server_kb=$(( ($(stat -c %s "$work/usr/bin/zarnu-server") + 1023) / 1024 ))
echo "package: $(basename "$deb") ${deb_kb} kB to download, ${installed_kb} kB installed"
echo "package: zarnu-desktop ${app_kb} kB (client embedded), zarnu-server ${server_kb} kB, everything else $((installed_kb - app_kb - server_kb)) kB"
awk -v d="$deb_kb" -v i="$installed_kb" 'BEGIN {printf "package size ratio (download/installed): %.2f\n", d / i}'
