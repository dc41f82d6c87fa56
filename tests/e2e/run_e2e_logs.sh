#!/usr/bin/env bash
# End-to-end test of a large server log in the window: a log of over 200 MB, made at test
# time from the fixture log's entries (its first entry made the slowest by far), opened
# through the file dialog, brings up the log list beside the window; the least-duration
# field of the filter row narrows the list to that one entry; Ctrl+PgDown in the list
# then shows it, and its cards are exactly those of the same plan opened as a plan file.
#
# Usage: run_e2e_logs.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly FIXTURE="$(dirname "$0")/../fixtures/logs/captures/pg15_prefix_m/server.log"
readonly LIST_TITLE='プラン一覧'
readonly WHITE='#FFFFFF'

[ -s "$FIXTURE" ] || fail "missing fixture $FIXTURE"

# --- The log: the slowest entry, then the fixture log again and again -----------------

log="$work/plans/postgresql.log"
# The fixture's first entry (a hash join of five nodes): its header and its tabbed lines.
awk '/duration: / && !seen { seen = 1; on = 1; sub(/duration: [0-9.]+ ms/, "duration: 99999.999 ms");
       sub(/\[[0-9]+\]/, "[4242]"); print; next }
     on && /^\t/ { print; next } { on = 0 }' "$FIXTURE" >"$work/slowest.log"
[ "$(wc -l <"$work/slowest.log")" -gt 5 ] || fail "could not take the first entry from $FIXTURE"
# The same plan as a plan file: the entry's lines after its query, without their tab.
sed -n '3,$s/^\t//p' "$work/slowest.log" >"$work/plans/slowest.txt"
cp "$FIXTURE" "$work/chunk.log"
for _ in $(seq 11); do cat "$work/chunk.log" "$work/chunk.log" >"$work/double.log"; mv "$work/double.log" "$work/chunk.log"; done
{
  cat "$work/slowest.log"
  for _ in $(seq 9); do cat "$work/chunk.log"; done
} >"$log"
rm "$work/chunk.log"
size=$(stat -c %s "$log")
[ "$size" -gt 200000000 ] || fail "the log is only $size bytes"
step "log of $((size / 1000000)) MB written"

start_vendrel logs
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas

visible=''
card_pixels() { heat_scale_pixels 4 "${visible:-$canvas}"; }
canvas_signature() { convert "$shot" -crop "${visible:-$canvas}" +repage -depth 8 rgb:- | md5sum | cut -c1-32; }
list_windows() { xdotool search --onlyvisible --name "^${LIST_TITLE}\$" 2>/dev/null || true; }
open_file() {
  click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
  answer_file_dialog "$pid" "$1" "file"
}

# --- 1. The log through the file dialog: the list beside the window, the last entry shown

open_file "$log"
wait_until 120 'test -n "$(list_windows)"' || fail "no window titled $LIST_TITLE after opening the log"
list=$(list_windows)
step "log indexed in $((($(date +%s%N) - ENTER_NS) / 1000000)) ms"
geometry_of "$list"
list_x=$X list_y=$Y list_w=$WIDTH list_h=$HEIGHT
# Without a window manager's room beside it the list may cover the canvas's right part.
if [ "$list_x" -gt "$canvas_x" ] && [ "$list_x" -lt $((canvas_x + canvas_w)) ]; then
  visible="$((list_x - canvas_x))x${canvas_h}+${canvas_x}+${canvas_y}"
fi
wait_until 20 'screenshot; [ "$(card_pixels)" -gt 1000 ]' || fail "the log's last entry shows no cards"
last_entry=$(canvas_signature)
# The list's lower half: rows of text while it lists the whole log.
lower="${list_w}x$((list_h / 2))+${list_x}+$((list_y + list_h / 2))"
full_white=$(count_colour "$WHITE" "$lower")
step "the log list at ${list_x},${list_y} ${list_w}x${list_h}, the last entry's cards shown"

# --- 2. The filter row: a least duration of 99999 ms leaves the one slow entry ----------

xdotool windowfocus --sync "$list"
xdotool key alt+m
xdotool type --delay 20 '99999'
wait_until 20 'screenshot; [ "$(count_colour "$WHITE" "$lower")" -gt $((full_white + list_w * 20)) ]' ||
  fail "the filter did not empty the list's lower half ($full_white white pixels before)"
step "the filter narrowed the list"

# --- 3. Stepping from the list shows its first (and only) row: the slow entry's plan ----

xdotool key ctrl+Next
wait_until 20 'screenshot; [ "$(canvas_signature)" != "$last_entry" ] && [ "$(card_pixels)" -gt 1000 ]' ||
  fail "Ctrl+PgDown in the list did not show another entry"
sleep 0.5
screenshot
chosen=$(canvas_signature)
step "the slow entry shown"

# The same plan opened as a plan file gives the same cards.
open_file "$work/plans/slowest.txt"
wait_until 20 'test -z "$(list_windows)"' || fail "the log list stayed after a plan file was opened"
wait_until 20 'screenshot; [ "$(canvas_signature)" = "$chosen" ]' ||
  fail "the slow entry's cards differ from its plan opened as a file"
step "its cards are the plan's own"

process_running "$pid" || fail "Vendrel ended"
close_from_menu "$pid"
step "PASS"
failed=0
