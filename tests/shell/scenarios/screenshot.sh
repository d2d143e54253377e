# capture_screenshot through a stand-in screenshot portal: a picked picture comes back as a copy
# in the app's own folder, a cancel fails quietly with "cancelled", a portal failure says so,
# and a portal without a screenshot backend, or none at all, is "no screenshot service".
source "$ZARNU_TESTS/lib.sh"
picture="$ZARNU_WORK/Pictures/Screenshot from 2026.png"
mkdir -p "$(dirname "$picture")"
printf '\x89PNG\r\n\x1a\nnot really a picture' >"$picture"

"$ZARNU_FAKE_PORTAL" "pick:$picture" cancel fail >"$ZARNU_WORK/portal.out" 2>"$ZARNU_WORK/portal.err" &
portal=$!
wait_until 20 grep -q ready "$ZARNU_WORK/portal.err" || fail "the stand-in portal did not start"
start_app --backend 'http://127.0.0.1:9#shots:4'
wait_until 60 find_window "shots·" || fail "the page never reported (title '$(find_window; window_title)')"
IFS='|' read -r picked cancelled failed missing <<<"$(window_title | sed 's/^shots·//')"

copy=$(sed -n 's/.*"local_path":"\([^"]*\)".*/\1/p' <<<"$picked")
case $copy in
  "$ZARNU_DATA_DIR"/screenshots/shot-*/"Screenshot from 2026.png") ;;
  *) fail "the picture was not kept in the app's folder: $picked" ;;
esac
cmp -s "$copy" "$picture" || fail "the copy differs from the picture"
size=$(stat -c %s "$picture")
[ "$picked" = "resolved:{\"local_path\":\"$copy\",\"name\":\"Screenshot from 2026.png\",\"mime\":\"image/png\",\"size\":$size}" ] ||
  fail "picked: $picked"
[ "$cancelled" = "rejected:string:screenshot: cancelled" ] || fail "cancelled: $cancelled"
[ "$failed" = "rejected:string:screenshot: the screenshot service failed: no screen" ] || fail "failed: $failed"
[ "$missing" = "rejected:string:screenshot: no screenshot service is available on this desktop" ] ||
  fail "no backend: $missing"

# The portal saw an interactive request, parented to the window, with a handle token.
xid=$(printf 'x11:%x' "$APP_WINDOW")
while IFS=$'\t' read -r what parent token interactive; do
  [ "$what" = screenshot ] && [ "$parent" = "$xid" ] && [ -n "$token" ] && [ "$interactive" = true ] ||
    fail "the portal was asked: $what $parent $token $interactive (window $xid)"
done <"$ZARNU_WORK/portal.out"
[ "$(wc -l <"$ZARNU_WORK/portal.out")" = 3 ] || fail "portal calls: $(cat "$ZARNU_WORK/portal.out")"
stop_app
kill "$portal"
wait "$portal" || true

# Without a stand-in: whatever this desktop offers (here a portal without a screenshot backend).
start_app --backend 'http://127.0.0.1:9#shots:1'
wait_until 60 find_window "shots·" || fail "the page never reported without a portal"
[ "$(window_title)" = "shots·rejected:string:screenshot: no screenshot service is available on this desktop" ] ||
  fail "without a portal: $(window_title)"
stop_app
echo "screenshot: ok"
