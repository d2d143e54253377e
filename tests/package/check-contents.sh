#!/usr/bin/env bash
# Checks what the release package holds: its fields, the exact file list (nothing from the
# build), owners and modes, stripped programs, dependencies that cover every shared library the
# programs load, the maintainer scripts that enable the user service, and the validators of the
# desktop entry, the metainfo, the manual pages and lintian.
#   tests/package/check-contents.sh DEB
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-deb-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
app_id=example.zarnu.desktop

# ---- fields
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zarnu-desktop ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 0.2.1 ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Installed-Size)" -gt 0 ] 2>/dev/null || fail "no Installed-Size"
depends=$(field Depends)

# ---- the file list: exactly what a user needs, nothing from the build
dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' | sed 's| \./| /|' >"$work/listing"
awk '{print $3}' "$work/listing" | grep -v '/$' | sort >"$work/files"
{
  echo /usr/bin/zarnu-desktop
  echo /usr/bin/zarnu-server
  echo "/usr/share/applications/$app_id.desktop"
  echo "/usr/share/metainfo/$app_id.metainfo.xml"
  for size in 16 22 24 32 48 64 128 256 512; do echo "/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"; done
  echo "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  echo /usr/lib/systemd/user/zarnu-server.service
  echo /usr/lib/systemd/user/zarnu-server.socket
  echo /usr/share/man/man1/zarnu-desktop.1.gz
  echo /usr/share/man/man1/zarnu-server.1.gz
  echo /usr/share/doc/zarnu-desktop/changelog.gz
  echo /usr/share/doc/zarnu-desktop/copyright
} | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files" >"$work/files.diff"; then
  fail "the package's files differ from the expected list (- missing, + unexpected):"
  grep '^[-+]/' "$work/files.diff" >&2
fi

# ---- owners and modes: root everywhere; programs and folders 0755, everything else 0644
while read -r mode owner path; do
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
  case "$mode" in
    d*) want=drwxr-xr-x ;;
    *) case "$path" in /usr/bin/*) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
done <"$work/listing"

# ---- programs: stripped, and every shared library they load is covered by a dependency
# Computed dependencies carry minimum versions (libc6 always gets one); a hand-written list
# rarely does.
echo "$depends" | grep -q 'libc6 (>= ' || fail "Depends does not look computed: $depends"
echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sort -u >"$work/depends"
dpkg-deb -x "$deb" "$work/root"
for program in zarnu-desktop zarnu-server; do
  binary=$work/root/usr/bin/$program
  if readelf -S "$binary" | grep -q -E '\.(symtab|debug_info)\b'; then fail "$program is not stripped"; fi
  for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldconfig -p | awk -v n="$soname" '$1 == n && /x86-64/ && !p {p = $NF} END {print p}')
    [ -n "$path" ] || { fail "$program needs $soname, which this machine lacks"; continue; }
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null || true)
    owner=${owner%%:*}
    grep -qxF "$owner" "$work/depends" || fail "$program needs $soname from ${owner:-no package}, which Depends lacks"
  done
done
"$work/root/usr/bin/zarnu-desktop" --version | grep -qx 'zarnu-desktop 0.2.1' || fail "zarnu-desktop --version"

# ---- the user service: installed units point at the installed server; enabled for every user
grep -qx 'ExecStart=/usr/bin/zarnu-server --quiet' "$work/root/usr/lib/systemd/user/zarnu-server.service" ||
  fail "zarnu-server.service does not start /usr/bin/zarnu-server"
grep -qx 'ListenStream=127.0.0.1:8080' "$work/root/usr/lib/systemd/user/zarnu-server.socket" ||
  fail "zarnu-server.socket does not listen on the app's default address"
dpkg-deb -e "$deb" "$work/control"
grep -q "deb-systemd-helper --user enable 'zarnu-server.socket'" "$work/control/postinst" ||
  fail "postinst does not enable zarnu-server.socket for the users"

# ---- icons: each PNG is as large as the folder it sits in says
for size in 16 22 24 32 48 64 128 256 512; do
  png=$work/root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png
  file -b "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a ${size}x$size PNG: $(file -b "$png")"
done

# ---- validators
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream" 2>&1 ||
  { fail "appstreamcli validate:"; cat "$work/appstream" >&2; }
for page in zarnu-desktop zarnu-server; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "manual page $page: $warnings"
done
# Lintian's errors fail the check; its warnings are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; then
  fail "lintian:"
  cat "$work/lintian" >&2
elif [ -s "$work/lintian" ]; then
  sed 's/^/lintian: /' "$work/lintian"
fi

if [ "$failures" -gt 0 ]; then
  echo "package contents: $failures problem(s)" >&2
  exit 1
fi
echo "package contents: ok ($(( ($(stat -c %s "$deb") + 1023) / 1024 )) kB, installed $(field Installed-Size) kB)"
