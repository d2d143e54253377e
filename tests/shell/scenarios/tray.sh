# The tray item over D-Bus: its properties, its menu, Activate toggling, and "Quit".
source "$ZARNU_TESTS/lib.sh"
start_app
wait_for_window
wait_until 20 tray_ready || fail "no StatusNotifierItem on the bus"

props=$(tray_call /StatusNotifierItem org.freedesktop.DBus.Properties.GetAll org.kde.StatusNotifierItem)
grep -q "'ItemIsMenu': <false>" <<<"$props" || fail "ItemIsMenu is not false: $props"
grep -q "'Title': <''>" <<<"$props" || fail "the item has a title: $props"
grep -q "'Menu': <objectpath '/MenuBar'>" <<<"$props" || fail "no menu object: $props"
grep -q "'IconPixmap': <\[(32, 32, \[byte" <<<"$props" || fail "no 32 x 32 icon: ${props:0:300}"

layout=$(tray_call /MenuBar com.canonical.dbusmenu.GetLayout 0 -1 '[]')
labels=$(grep -o "'label': <'[^']*'>" <<<"$layout" | tr '\n' ' ')
[ "$labels" = "'label': <'Show Zarnu'> 'label': <'Hide'> 'label': <'Quit'> " ] || fail "menu labels: $labels"
grep -q "'enabled': <true>" <<<"$layout" || fail "menu items not enabled: $layout"
grep -q "shortcut" <<<"$layout" && fail "menu items carry accelerators: $layout"

tray_call /StatusNotifierItem org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
wait_until 10 window_is hidden || fail "Activate did not hide the window"
tray_call /StatusNotifierItem org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
wait_until 10 window_is viewable || fail "Activate did not show the window"
# Other buttons do not toggle.
tray_call /StatusNotifierItem org.kde.StatusNotifierItem.SecondaryActivate 0 0 >/dev/null
tray_call /StatusNotifierItem org.kde.StatusNotifierItem.ContextMenu 0 0 >/dev/null
sleep 1
window_is viewable || fail "another button toggled the window"

tray_call /MenuBar com.canonical.dbusmenu.Event 2 clicked '<0>' 0 >/dev/null
wait_until 10 window_is hidden || fail "\"Hide\" did not hide the window"
tray_call /MenuBar com.canonical.dbusmenu.Event 1 clicked '<0>' 0 >/dev/null
wait_until 10 window_is viewable || fail "\"Show Zarnu\" did not show the window"

tray_call /MenuBar com.canonical.dbusmenu.Event 3 clicked '<0>' 0 >/dev/null || true
wait_for_exit
[ "$APP_STATUS" = 0 ] || fail "\"Quit\" ended with status $APP_STATUS"
echo "tray: ok"
