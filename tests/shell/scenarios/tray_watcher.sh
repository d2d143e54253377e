# The tray item registers with a StatusNotifierWatcher that is already there, and again
# with one that appears later.
source "$ZARNU_TESTS/lib.sh"
"$ZARNU_FAKE_WATCHER" >"$ZARNU_WORK/first.out" 2>"$ZARNU_WORK/first.err" &
first=$!
wait_until 20 grep -q ready "$ZARNU_WORK/first.err" || fail "the first watcher did not start"
start_app
wait_for_window
wait $first || fail "nothing registered with the watcher that was there first"
[ "$(cat "$ZARNU_WORK/first.out")" = "$(tray_name)" ] || fail "registered '$(cat "$ZARNU_WORK/first.out")'"

"$ZARNU_FAKE_WATCHER" >"$ZARNU_WORK/second.out" 2>"$ZARNU_WORK/second.err" &
second=$!
wait $second || fail "nothing registered with the watcher that appeared later"
[ "$(cat "$ZARNU_WORK/second.out")" = "$(tray_name)" ] || fail "registered '$(cat "$ZARNU_WORK/second.out")'"
stop_app
echo "tray watcher: ok"
