#!/usr/bin/env bash
# Every benchmark; each compares against a baseline measured in the same run.
set -euo pipefail
cd "$(dirname "$0")"

upload/run.sh
startup/run.sh
package/run.sh
first-screen/run.sh
latency/run.sh
idle/run.sh
model/run.sh
soak/run.sh
