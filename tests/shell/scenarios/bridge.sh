# A page in the real window calls native commands through the bridge and gets their replies;
# its local storage survives a restart; it sees the desktop's animation setting as
# prefers-reduced-motion.
source "$ZARNU_TESTS/lib.sh"
start_app --backend http://127.0.0.1:9
# The page chooses a server the shell does not know yet, is refused, and loads again allowed.
wait_until 60 find_window "chosen=allowed" || fail "the page never reported (title '$(find_window bridge; window_title)')"
title=$(window_title)
field() { tr '|' '\n' <<<"$title" | sed -n "s/^$1=//p"; }

expected_read=$("$ZARNU_BIN" --invoke read_dropped_file '{"path":"/nonexistent/zarnu-gui-test"}' 2>&1 >/dev/null || true)
[ "$(tr '|' '\n' <<<"$title" | head -n1)" = "bridge·ok" ] || fail "page says: $title"
[ "$(field version)" = "0.2.1" ] || fail "version: $title"
[ "$(field backend)" = "http://127.0.0.1:9" ] || fail "backendUrl: $title"
[ "$(field frozen)" = "true" ] || fail "frozen: $title"
[ "$(field read)" = "rejected:string:$expected_read" ] || fail "read: $(field read) (expected $expected_read)"
[ "$(field refused)" = 'rejected:string:`fs_read_file` is not allowed for window `main`' ] || fail "refused: $title"
[ "$(field missing)" = 404 ] || fail "missing file: $title"
[ "$(field type)" = "text/html; charset=utf-8" ] || fail "content type: $title"
[ "$(field visits)" = 1 ] || fail "visits on first start (loaded once more for the chosen server): $title"
[ "$(field unsubscribe)" = function ] || fail "onDragDrop: $title"
[ "$(field reducedMotion)" = false ] || fail "reduced motion without a desktop setting: $title"
# The composer's spelling follows the page's language: English with the installed dictionary,
# none for Chinese.
[ "$(field spelling)" = 'resolved:{"spellChecking":["en_US"]};resolved:{"spellChecking":[]}' ] ||
  fail "spelling: $(field spelling)"
[ "$(field policy)" = "inline=blocked:script-src-elem,eval=EvalError,connect=blocked:connect-src" ] ||
  fail "the page's policy: $(field policy)"

wait_until 20 tray_ready || fail "no StatusNotifierItem on the bus"
tray_call /MenuBar com.canonical.dbusmenu.Event 3 clicked '<0>' 0 >/dev/null || true
wait_for_exit
[ "$APP_STATUS" = 0 ] || fail "\"Quit\" ended with status $APP_STATUS"

# The desktop turns animations off (GTK reads it from settings.ini when no settings daemon runs).
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
start_app
wait_until 60 find_window "bridge·" || fail "the page never reported after the restart"
title=$(window_title)
[ "$(field visits)" = 2 ] || fail "local storage did not survive the restart: $title"
[ "$(field chosen)" = allowed ] || fail "the chosen server was not allowed from the start: $title"
[ "$(field backend)" = null ] || fail "backendUrl without --backend: $title"
[ "$(field reducedMotion)" = true ] || fail "the desktop's animation setting did not reach the page: $title"
stop_app
echo "bridge: ok"
