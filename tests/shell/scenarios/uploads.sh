# upload_drop with the page's ids against a slow endpoint: each file's progress reaches the page
# several times a second while it is sent, cancelling one file stops that file only, and a
# call without ids hears nothing and gets the original results.
source "$ZARNU_TESTS/lib.sh"
mkdir -p "$ZARNU_WORK/files"
# Sizes well above what the system's socket buffers take in at once (a few MB), which count as
# sent before the endpoint has read them.
head -c $((24 * 1024 * 1024)) /dev/zero >"$ZARNU_WORK/files/cancel me.bin"
head -c $((12 * 1024 * 1024)) /dev/zero >"$ZARNU_WORK/files/kept.bin"
printf 'tiny' >"$ZARNU_WORK/files/tiny.txt"
sink_rate=$((4 * 1024 * 1024))
python3 "$ZARNU_TESTS/upload_sink.py" "$sink_rate" >"$ZARNU_WORK/sink.out" 2>"$ZARNU_WORK/sink.err" &
sink=$!
wait_until 20 test -s "$ZARNU_WORK/sink.err" || fail "the upload sink did not start"
port=$(head -n1 "$ZARNU_WORK/sink.err")
files="$ZARNU_WORK/files/cancel me.bin,$ZARNU_WORK/files/kept.bin,$ZARNU_WORK/files/tiny.txt"

start_app --backend "http://127.0.0.1:$port#uploads:$files"
wait_until 90 find_window "uploads·" || fail "the page never reported (title '$(find_window; window_title)')"
IFS='|' read -r cancelled kept tiny plain reports <<<"$(window_title | sed 's/^uploads·//')"
stop_app
kill "$sink"

# id=status:progress reports:rising:last sent/total:final state
[[ $cancelled =~ ^cancelled=cancelled:[1-9][0-9]*:true:([0-9]+)/25165824:cancelled$ ]] || fail "cancelled file: $cancelled"
[ "${BASH_REMATCH[1]}" -lt 25165824 ] || fail "the cancelled file was sent whole: $cancelled"
# 12 MB at 4 MB/s: some 2 s of sending after the buffers have filled, reported every 200 ms.
[[ $kept =~ ^kept=uploaded:([0-9]+):true:12582912/12582912:uploaded$ ]] || fail "kept file: $kept"
[ "${BASH_REMATCH[1]}" -ge 6 ] || fail "too few progress reports for 2 s of sending: $kept"
[[ $tiny =~ ^tiny=uploaded:1:true:4/4:uploaded$ ]] || fail "tiny file: $tiny"
[ "$plain" = "plain=kind,name,mime,size,server_id,local_path" ] || fail "call without ids: $plain"
[ "$reports" = "plainReports=0" ] || fail "a call without ids caused reports: $reports"

# The endpoint got the kept files whole and the cancelled one cut short.
grep -q '^cancel me.bin [0-9]* cut$' "$ZARNU_WORK/sink.out" || fail "sink: $(cat "$ZARNU_WORK/sink.out")"
grep -q '^kept.bin [0-9]* complete$' "$ZARNU_WORK/sink.out" || fail "sink: $(cat "$ZARNU_WORK/sink.out")"
[ "$(grep -c '^tiny.txt [0-9]* complete$' "$ZARNU_WORK/sink.out")" = 2 ] || fail "sink: $(cat "$ZARNU_WORK/sink.out")"
echo "uploads: ok ($kept)"
