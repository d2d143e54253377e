#!/usr/bin/env bash
# The release package end to end: builds it (make deb), checks what it holds, then installs it
# on this machine, runs the app from its desktop entry in a private session, and removes it.
# Installing needs root, or sudo.
#   tests/package/run.sh [DEB]     (DEB: check this package instead of building one)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/apt-install.sh scripts/apt-packages-deb.txt
deb=${1:-$(scripts/package-deb.sh | tail -n1)}
passed=0 failed=0
for check in check-contents install-run; do
  if "tests/package/$check.sh" "$deb"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
