# Files dragged from outside reach the page as enter/over/leave/drop events with their
# absolute paths; a drag that leaves without dropping drops nothing.
source "$ZARNU_TESTS/lib.sh"
start_app
wait_until 60 find_window "bridge·" || fail "the page never reported"
sleep 1
mkdir -p "$ZARNU_WORK/files"
a="$ZARNU_WORK/files/report 1.txt"
b="$ZARNU_WORK/files/拖放.png"
touch "$a" "$b"

"$ZARNU_XDND" "$APP_WINDOW" 600 500 leave "$a" || fail "the drag was refused"
wait_until 20 find_window "drag·" || fail "no drag events reached the page (title '$(window_title)')"
[ "$(window_title)" = "drag·enter,over,leave" ] || fail "leaving drag: '$(window_title)'"

"$ZARNU_XDND" "$APP_WINDOW" 600 500 drop "$a" "$b" || fail "the drop was refused"
wait_until 20 bash -c "xprop -id $APP_WINDOW _NET_WM_NAME | grep -q drop:" || fail "no drop reached the page ('$(window_title)')"
[ "$(window_title)" = "drag·enter,over,drop:$a;$b" ] || fail "drop: '$(window_title)'"
stop_app
echo "drop: ok"
