#!/usr/bin/env bash
# Installs the release package on this machine with apt (its dependencies come along), runs the
# installed app from its desktop entry in a private desktop session (session.sh), then removes
# the package: the programs go, the user's data stays. Needs root, or sudo.
#   tests/package/install-run.sh DEB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
deb=$(realpath "$1")
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() { "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@"; }
entry=/usr/share/applications/example.zarnu.desktop.desktop
enabled=/etc/systemd/user/sockets.target.wants/zarnu-server.socket

if dpkg-query -W -f='${db:Status-Abbrev}' zarnu-desktop 2>/dev/null | grep -q '^i'; then
  echo "install test: skipped, zarnu-desktop is installed on this machine already and stays as it is"
  exit 0
fi
# The installed app's local server listens where the package's socket unit says.
if (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then
  echo "install test: 127.0.0.1:8080 is in use; the installed local workspace server needs it" >&2
  exit 1
fi

# The session's data folder outlives the session, so the removal can be checked against it.
keep=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-installed.XXXXXX")
installed=
cleanup() {
  [ -n "$installed" ] && apt_get purge zarnu-desktop >/dev/null 2>&1
  rm -rf "$keep"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

apt_get install "$deb" >/dev/null
installed=1
[ "$(command -v zarnu-desktop)" = /usr/bin/zarnu-desktop ] || fail "zarnu-desktop is not on the PATH"
[ -f "$entry" ] || fail "no desktop entry at $entry"
[ -L "$enabled" ] || fail "zarnu-server.socket is not enabled for the users ($enabled)"

"$root/tests/lib/x-session.sh" env ZARNU_KEEP="$keep" ZARNU_TESTS="$root/tests/shell" \
  QA_ENV="$root/config/.env" bash "$here/session.sh"

apt_get remove zarnu-desktop >/dev/null
for gone in /usr/bin/zarnu-desktop /usr/bin/zarnu-server "$entry" /usr/lib/systemd/user/zarnu-server.socket; do
  [ ! -e "$gone" ] || fail "$gone is still there after removing the package"
done
[ -s "$keep/data/zarnu-server/zarnu.db" ] || fail "removing the package took the local workspace with it"
[ -d "$keep/data/zarnu-desktop" ] || fail "removing the package took the app's settings with it"
apt_get purge zarnu-desktop >/dev/null
installed=
[ ! -e "$enabled" ] || fail "purging left $enabled behind"
echo "install test: ok"
