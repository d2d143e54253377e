# The window keeps its place, size and zoom across a restart; Ctrl+=, Ctrl++, Ctrl+- and Ctrl+0
# zoom the page; a place on a monitor that is gone is centred instead.
source "$ZARNU_TESTS/lib.sh"
state="$ZARNU_DATA_DIR/window-state.json"
title_is() { [ "$(window_title)" = "$1" ]; }
expect_title() { wait_until 15 title_is "$1" || fail "$2: the page says '$(window_title)', not '$1'"; }
geometry() {
  xwininfo -id "$APP_WINDOW" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y " " w "x" h}'
}

start_app --backend 'http://127.0.0.1:9#zoom'
wait_for_window "zoom·"
expect_title "zoom·1100x720" "first start"
xdotool windowmove "$APP_WINDOW" 50 60 windowsize "$APP_WINDOW" 900 600
expect_title "zoom·900x600" "after the resize"
xdotool key ctrl+equal
expect_title "zoom·818x545" "Ctrl+= (110 %)"
xdotool key ctrl+plus ctrl+plus
expect_title "zoom·600x400" "Ctrl++ twice (150 %)"
xdotool key ctrl+minus
expect_title "zoom·720x480" "Ctrl+- (125 %)"
wait_until 20 tray_ready || fail "no StatusNotifierItem on the bus"
tray_call /MenuBar com.canonical.dbusmenu.Event 3 clicked '<0>' 0 >/dev/null || true
wait_for_exit
[ "$APP_STATUS" = 0 ] || fail "\"Quit\" ended with status $APP_STATUS"
grep -q '"zoom": 1.25' "$state" || fail "the zoom was not kept: $(cat "$state")"

start_app --backend 'http://127.0.0.1:9#zoom'
wait_for_window "zoom·"
[ "$(geometry)" = "50,60 900x600" ] || fail "the window came back at $(geometry)"
expect_title "zoom·720x480" "after the restart"
xdotool key ctrl+0
expect_title "zoom·900x600" "Ctrl+0"
stop_app  # SIGTERM ends it as cleanly as "Quit"
grep -q '"zoom": 1.0' "$state" || fail "the reset zoom was not kept: $(cat "$state")"

# The monitor it was on is gone.
sed -i 's/"x": 50/"x": 5000/' "$state"
start_app --backend 'http://127.0.0.1:9#zoom'
wait_for_window "zoom·"
[ "$(geometry)" = "190,212 900x600" ] || fail "a window off every monitor came back at $(geometry)"
stop_app
echo "habits: ok"
