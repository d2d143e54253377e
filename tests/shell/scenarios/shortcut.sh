# Super+Shift+Y hides the shown window and shows the hidden one.
source "$ZARNU_TESTS/lib.sh"
start_app
wait_for_window
xdotool key super+shift+y
wait_until 10 window_is hidden || fail "the shortcut did not hide the window"
xdotool key super+shift+y
wait_until 10 window_is viewable || fail "the shortcut did not show the window again"
stop_app
echo "shortcut: ok"
