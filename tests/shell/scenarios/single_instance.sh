# A second launch brings the running window forward and ends itself.
source "$ZARNU_TESTS/lib.sh"
start_app
wait_for_window
first=$APP_PID
wait_until 20 tray_ready || fail "no StatusNotifierItem on the bus"
tray_call /MenuBar com.canonical.dbusmenu.Event 2 clicked '<0>' 0 >/dev/null
wait_until 10 window_is hidden || fail "\"Hide\" did not hide the window"

second_status=0
timeout 60 "$ZARNU_BIN" >"$ZARNU_WORK/second.out" 2>"$ZARNU_WORK/second.err" || second_status=$?
[ "$second_status" = 0 ] || fail "the second launch ended with status $second_status: $(cat "$ZARNU_WORK/second.err")"
wait_until 10 window_is viewable || fail "the second launch did not show the window"
kill -0 "$first" || fail "the first instance is gone"
[ "$(xdotool search --name 'Drop anything' | wc -l)" = 1 ] || fail "a second window appeared"
stop_app
echo "single instance: ok"
