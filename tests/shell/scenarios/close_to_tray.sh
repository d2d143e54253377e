# With a tray host, closing the window hides it in the tray, saying so once (for good); the tray
# brings it back and "Quit" ends the program. --hidden starts in the tray, and a second --hidden
# launch leaves the running copy as it is. (Without a tray host closing quits: window.sh.)
source "$ZARNU_TESTS/lib.sh"
"$ZARNU_FAKE_WATCHER" --stay >"$ZARNU_WORK/watcher.out" 2>"$ZARNU_WORK/watcher.err" &
watcher=$!
"$ZARNU_FAKE_NOTIFICATIONS" >"$ZARNU_WORK/notifications.out" 2>"$ZARNU_WORK/notifications.err" &
server=$!
wait_until 20 grep -q ready "$ZARNU_WORK/watcher.err" || fail "the tray host did not start"
wait_until 20 grep -q ready "$ZARNU_WORK/notifications.err" || fail "the notification server did not start"
notes() { grep -c $'^notify\t[0-9]*\tZarnu\tZarnu is still running\t' "$ZARNU_WORK/notifications.out" || true; }
visible_windows() { xdotool search --onlyvisible --name 'zoom·' 2>/dev/null | wc -l; }
# A page that leaves the language alone: the shell speaks the desktop's (English here).
page='http://127.0.0.1:9#zoom'

start_app --backend "$page"
wait_for_window "zoom·"
wait_until 20 tray_ready || fail "no StatusNotifierItem on the bus"
"$ZARNU_WM_CLOSE" "$APP_WINDOW"
wait_until 10 window_is hidden || fail "closing did not hide the window"
kill -0 "$APP_PID" || fail "closing ended the program although a tray host shows it"
wait_until 10 bash -c "[ \$(grep -c 'Zarnu is still running' '$ZARNU_WORK/notifications.out') -ge 1 ]" ||
  fail "no note about the tray: $(cat "$ZARNU_WORK/notifications.out")"
grep -q '“Quit”' "$ZARNU_WORK/notifications.out" || fail "the note does not say how to quit"

tray_call /StatusNotifierItem org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
wait_until 10 window_is viewable || fail "the tray did not bring the window back"
"$ZARNU_WM_CLOSE" "$APP_WINDOW"
wait_until 10 window_is hidden || fail "closing again did not hide the window"
sleep 1
[ "$(notes)" = 1 ] || fail "the note came again: $(cat "$ZARNU_WORK/notifications.out")"
tray_call /MenuBar com.canonical.dbusmenu.Event 3 clicked '<0>' 0 >/dev/null || true
wait_for_exit
[ "$APP_STATUS" = 0 ] || fail "\"Quit\" ended with status $APP_STATUS"

start_app --hidden --backend "$page"
wait_until 60 tray_ready || fail "no StatusNotifierItem on the bus after a hidden start"
sleep 3
[ "$(visible_windows)" = 0 ] || fail "--hidden showed the window"
second=0
timeout 60 "$ZARNU_BIN" --hidden --backend "$page" >"$ZARNU_WORK/second.out" 2>"$ZARNU_WORK/second.err" || second=$?
[ "$second" = 0 ] || fail "the second --hidden launch ended with $second: $(cat "$ZARNU_WORK/second.err")"
sleep 1
[ "$(visible_windows)" = 0 ] || fail "a second --hidden launch showed the window"
tray_call /StatusNotifierItem org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
wait_until 30 find_window "zoom·" || fail "the tray did not show the window"
wait_until 10 window_is viewable || fail "the tray did not show the window"
"$ZARNU_WM_CLOSE" "$APP_WINDOW"
wait_until 10 window_is hidden || fail "closing did not hide the window"
sleep 1
[ "$(notes)" = 1 ] || fail "the note came again after a restart"
stop_app
kill "$watcher" "$server"
echo "close to tray: ok"
