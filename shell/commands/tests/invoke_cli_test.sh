#!/usr/bin/env bash
# A few native commands through `zarnu-desktop --invoke NAME JSON`: the same dispatcher the
# page's bridge uses, without a window. Usage: invoke_cli_test.sh PATH_TO_ZARNU_DESKTOP
set -uo pipefail
desktop=$1
work=$(mktemp -d)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

# expect NAME EXIT_CODE EXPECTED_STDOUT EXPECTED_STDERR COMMAND JSON
expect() {
  local name=$1 code=$2 out=$3 err=$4
  local got_out got_err got_code
  got_out=$("$desktop" --invoke "$5" "$6" 2>"$work/stderr")
  got_code=$?
  got_err=$(cat "$work/stderr")
  if [ "$got_code" != "$code" ] || [ "$got_out" != "$out" ] || [ "$got_err" != "$err" ]; then
    echo "FAIL $name: exit $got_code, stdout [$got_out], stderr [$got_err]"
    echo "     wanted exit $code, stdout [$out], stderr [$err]"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

printf 'hello\n' >"$work/hello.txt"
printf 'ab\xe4\xbd\xa0' >"$work/cut.txt"

expect "read a dropped file" 0 '"hello\n"' '' read_dropped_file "{\"path\":\"$work/hello.txt\"}"
expect "cut character" 1 '' 'utf8: incomplete utf-8 byte sequence from index 2' \
  read_dropped_file "{\"path\":\"$work/cut.txt\",\"maxBytes\":4}"
expect "missing path" 1 '' 'open: No such file or directory' read_dropped_file "{\"path\":\"$work/none\"}"
expect "missing argument" 1 '' 'invalid args `url` for command `ping_backend`: missing field `url`' ping_backend '{}'
expect "blank project" 1 '' 'projectId required for artifact upload' \
  upload_drop '{"args":{"paths":["/x"],"backendUrl":"http://127.0.0.1:9","projectId":"   "}}'
expect "screenshot" 1 '' 'screenshot: only the running app can take a screenshot' capture_screenshot '{}'

# "Start Zarnu when I log in": an autostart entry that runs this very program, hidden.
XDG_CONFIG_HOME=$work/config expect "autostart on" 0 '{"enabled":true}' '' set_autostart '{"enabled":true}'
entry=$work/config/autostart/example.zarnu.desktop.desktop
if grep -qxF "Exec=$(realpath "$desktop") --hidden" "$entry" 2>/dev/null; then
  echo "ok   autostart entry"
else
  echo "FAIL autostart entry: $(cat "$entry" 2>&1)"
  failures=$((failures + 1))
fi
XDG_CONFIG_HOME=$work/config expect "autostart off" 0 '{"enabled":false}' '' set_autostart '{"enabled":false}'

# A health check against a server that has no /health: it answers, with 404.
python3 -u -m http.server --bind 127.0.0.1 0 --directory "$work" >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n1)
  [ -n "$port" ] && break
  sleep 0.1
done
got=$("$desktop" --invoke ping_backend "{\"url\":\"http://127.0.0.1:$port///\"}")
if [[ "$got" =~ ^\{\"ok\":false,\"status\":404,\"latency_ms\":[0-9]+\}$ ]]; then
  echo "ok   ping answered 404"
else
  echo "FAIL ping answered 404: [$got]"
  failures=$((failures + 1))
fi

exit $((failures > 0))
