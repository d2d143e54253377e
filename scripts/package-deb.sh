#!/usr/bin/env bash
# Builds the release package build/zarnu-desktop_<version>_amd64.deb from a clean package build
# (debian/): the client built and embedded, stripped programs, dependencies computed by
# dpkg-shlibdeps, the desktop integration of packaging/. Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/apt-install.sh scripts/apt-packages-deb.txt

dpkg-checkbuilddeps
version=$(dpkg-parsechangelog -S Version)
deb=build/zarnu-desktop_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
mkdir -p build
rm -f "$deb"
# Called directly, debian/rules builds one job at a time; dpkg-buildpackage would pass this.
DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
export DEB_BUILD_OPTIONS
debian/rules clean >/dev/null
debian/rules binary
# The staging tree and the package build folder are build-time files: nothing stays behind.
debian/rules clean >/dev/null
[ -f "$deb" ] || { echo "package-deb: $deb was not built" >&2; exit 1; }
echo "$deb"
