# The window appears with its title, size and centred position; closing it ends the process.
source "$ZARNU_TESTS/lib.sh"
start_app
wait_for_window
[ "$(window_title)" = "Zarnu · Drop anything" ] || fail "title is '$(window_title)'"
info=$(xwininfo -id "$APP_WINDOW")
width=$(awk '/Width:/ {print $2}' <<<"$info")
height=$(awk '/Height:/ {print $2}' <<<"$info")
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
[ "$width x $height" = "1100 x 720" ] || fail "size is $width x $height"
# Centred on the 1280 x 1024 screen (no window manager, so no frame).
[ "$x,$y" = "90,152" ] || fail "position is $x,$y"
# Its minimum size is published to the window manager.
xprop -id "$APP_WINDOW" WM_NORMAL_HINTS | grep -q "minimum size: 320 by 560" || fail "no minimum size 320 x 560"

"$ZARNU_WM_CLOSE" "$APP_WINDOW"
wait_for_exit
[ "$APP_STATUS" = 0 ] || fail "closing the window ended with status $APP_STATUS"
echo "window: ok"
