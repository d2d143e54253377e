#!/usr/bin/env bash
# Kills zarnu-server with SIGKILL at random moments of a busy workspace, restarting it each time,
# and checks that nothing acknowledged is lost, the database stays whole, no upload is half
# stored, no task stays running and no schedule fires twice (tests/crash/crash_driver.py).
#   scripts/crash-test.sh              50 rounds (CRASH_ROUNDS to change; CRASH_SEED to repeat a run;
#                                      ZARNU_SERVER_BIN another server binary)
set -euo pipefail
cd "$(dirname "$0")/.."

server=${ZARNU_SERVER_BIN:-build/zarnu-server}
standin=build/zarnu-model-standin
for bin in "$server" "$standin"; do
  [ -x "$bin" ] || { echo "crash test: $bin is missing (scripts/build.sh zarnu-server zarnu-model-standin)" >&2; exit 1; }
done

data=$(mktemp -d "${TMPDIR:-/tmp}/zarnu-crash.XXXXXX")
trap 'rm -rf "$data"' EXIT
seed=()
[ -n "${CRASH_SEED:-}" ] && seed=(--seed "$CRASH_SEED")
python3 tests/crash/crash_driver.py --server "$server" --standin "$standin" --data "$data" \
  --rounds "${CRASH_ROUNDS:-50}" "${seed[@]}"
