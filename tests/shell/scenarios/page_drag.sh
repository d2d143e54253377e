# A drag inside the page (not from the desktop) stays the page's own: its HTML drop fires.
source "$ZARNU_TESTS/lib.sh"
start_app
wait_until 60 find_window "bridge·" || fail "the page never reported"
sleep 1
# The window sits at (90, 152); the page's source box is at (20, 20), its drop zone at (300, 20).
xdotool mousemove 160 222 mousedown 1
for step in $(seq 1 20); do
  xdotool mousemove $((160 + step * 17)) $((222 + step * 3))
  sleep 0.05
done
xdotool mouseup 1
wait_until 20 find_window "page-drop·" || fail "the page's own drop did not happen (title '$(window_title)')"
[ "$(window_title)" = "page-drop·https://zarnu.example/in-page" ] || fail "page drop: '$(window_title)'"
stop_app
echo "page drag: ok"
