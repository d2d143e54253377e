#!/usr/bin/env bash
# Inside a private desktop session (tests/lib/x-session.sh), with the package installed: the app
# started from its desktop entry reaches "Zarnu · Chats" against the local workspace server the
# package provides; activating the entry again brings the running window up; the chats survive a
# restart of app and server; an address given once with --backend stays for later starts.
source "$ZARNU_TESTS/lib.sh"
unset ZARNU_DATA_DIR
export XDG_DATA_HOME=$ZARNU_KEEP/data
mkdir -p "$XDG_DATA_HOME"
# Travels to the app and its web processes, so the end can wait for exactly them.
export ZARNU_APP_MARK=$ZARNU_WORK
entry=/usr/share/applications/example.zarnu.desktop.desktop
units=/usr/lib/systemd/user

servers=()
marked() { grep -l -s -a "ZARNU_APP_MARK=$ZARNU_WORK" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true; }
marked_apps() { for p in $(marked); do [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = /usr/bin/zarnu-desktop ] && echo "$p"; done; }
finish() {
  for p in $(marked_apps); do kill "$p" 2>/dev/null || true; done
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  local deadline=$((SECONDS + 20))
  while [ -n "$(marked)" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
}
trap finish EXIT

# launch_and_wait_for_chats [COMMAND...]: starts the app (from its desktop entry unless a command
# is given) and waits for its window titled "Zarnu · Chats"; sets APP_WINDOW and APP_PID.
launch_and_wait_for_chats() {
  if [ $# -eq 0 ]; then gio launch "$entry"; else "$@" >>"$ZARNU_WORK/app.log" 2>&1 & fi
  wait_until 120 find_window '^Zarnu · Chats$' ||
    fail "no window titled 'Zarnu · Chats'; windows: $(for w in $(xdotool search --name . 2>/dev/null); do xdotool getwindowname "$w"; done | tr '\n' '|')"
  APP_PID=$(xdotool getwindowpid "$APP_WINDOW")
  wait_until 20 tray_ready || fail "no tray entry on the bus"
}
# The app is not this shell's child when the desktop entry started it: gone or a zombie is ended.
app_gone() { [ ! -e "/proc/$APP_PID" ] || [ "$(awk '{print $3}' "/proc/$APP_PID/stat" 2>/dev/null)" = Z ]; }
quit_from_tray() {
  tray_call /MenuBar com.canonical.dbusmenu.Event 3 clicked '<0>' 0 >/dev/null
  wait_until 30 app_gone || fail "\"Quit\" did not end the app"
  APP_PID=
}
one_copy() { [ "$(marked_apps | wc -l)" = 1 ]; }
more_requests() { [ "$(requests_in "$1")" -gt "$2" ]; }
# start_server LOG COMMAND...: starts a workspace server and waits until it accepts connections.
start_server() {
  local log=$1; shift
  "$@" >"$log" 2>&1 &
  servers+=($!)
  wait_until 30 grep -q '^listening on http://' "$log" ||
    fail "the server did not start: $(cat "$log"); listening: $(ss -ltnp 2>&1 | grep -E ':8080|^State')"
}
requests_in() { grep -c -E ' (GET|POST|PATCH|DELETE) /' "$1" || true; }
qa() { sed -n "s/^VITE_ZARNU_QA_$1=//p" "$QA_ENV"; }
chat_ids() {
  local token
  token=$(curl -fsS -H 'Content-Type: application/json' -d "{\"phone\":\"$(qa PHONE)\",\"code\":\"$(qa CODE)\"}" \
    http://127.0.0.1:8080/auth/login | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  curl -fsS -H "Authorization: Bearer $token" http://127.0.0.1:8080/workspace/sessions | grep -o '"id":"[^"]*"' | sort
}

# 1. The local server as the package runs it. A private session has no systemd user instance,
#    so the units' own socket and command run under systemd-socket-activate, which hands the
#    socket over on the first connection as systemd does.
listen=$(sed -n 's/^ListenStream=//p' "$units/zarnu-server.socket")
read -r -a command <<<"$(sed -n 's/^ExecStart=//p' "$units/zarnu-server.service")"
echo "session: no systemd user instance here; running zarnu-server.socket/.service with systemd-socket-activate"
# Like a user manager, it hands HOME over; XDG_DATA_HOME too, since this session sets one.
systemd-socket-activate -E XDG_DATA_HOME -l "$listen" "${command[@]}" >"$ZARNU_WORK/service.log" 2>&1 &
service=$!
servers+=("$service")
wait_until 30 grep -q 'Listening on' "$ZARNU_WORK/service.log" || fail "the service socket did not open"

launch_and_wait_for_chats
first=$APP_PID
echo "session: the desktop entry opened 'Zarnu · Chats' against the local service"

# 2. Activating the entry again brings the hidden window up; no second copy stays.
xdotool key super+shift+y
wait_until 10 window_is hidden || fail "the shortcut did not hide the window"
gio launch "$entry"
wait_until 30 window_is viewable || fail "activating the desktop entry did not bring the window up"
wait_until 30 one_copy || fail "a second copy kept running: $(marked_apps | tr '\n' ' ')"
kill -0 "$first" || fail "the running copy ended"
[ "$(xdotool search --name '^Zarnu · ' | wc -l)" = 1 ] || fail "a second window appeared"
echo "session: a second activation brought the running window up"

# 3. The same chats after the app and the server start again (the next login). This time the
#    server runs the way the app's sign-in hint tells a user without systemd: zarnu-server.
before=$(chat_ids)
[ -n "$before" ] || fail "the local workspace has no chats"
quit_from_tray
kill "$service"
wait "$service" || echo "session: the service ended with status $?: $(cat "$ZARNU_WORK/service.log")"
start_server "$ZARNU_WORK/local.log" zarnu-server
launch_and_wait_for_chats
[ "$(requests_in "$ZARNU_WORK/local.log")" -gt 0 ] || fail "the app did not talk to the local server"
[ "$(chat_ids)" = "$before" ] || fail "the chats changed across a restart: before $before, after $(chat_ids)"
[ -s "$XDG_DATA_HOME/zarnu-server/zarnu.db" ] || fail "the workspace is not under \$XDG_DATA_HOME/zarnu-server"
[ -d "$XDG_DATA_HOME/zarnu-desktop" ] || fail "the app's data are not under \$XDG_DATA_HOME/zarnu-desktop"
quit_from_tray
echo "session: the same chats after a restart"

# 4. A server given once with --backend stays for later starts from the menu.
start_server "$ZARNU_WORK/other.log" zarnu-server --memory --port 0
other=$(grep -o 'http://[0-9.]*:[0-9]*' "$ZARNU_WORK/other.log" | head -n1)
launch_and_wait_for_chats zarnu-desktop --backend "$other"
quit_from_tray
local_before=$(requests_in "$ZARNU_WORK/local.log")
other_before=$(requests_in "$ZARNU_WORK/other.log")
launch_and_wait_for_chats
wait_until 30 more_requests "$ZARNU_WORK/other.log" "$other_before" ||
  fail "the app started from the menu did not use the server given with --backend"
[ "$(requests_in "$ZARNU_WORK/local.log")" = "$local_before" ] || fail "the app went back to the local server"
quit_from_tray
echo "session: --backend $other stayed for the next start"
