#!/usr/bin/env bash
# End-to-end test of the windows on real screen sizes: the main window and the paste
# dialog lie wholly on the screen, frames included, with the status line, OK and Cancel
# whole and usable, a plan typed with Shift+Return line breaks loads, the file dialog
# speaks Japanese, and at a scale factor of 2 the card borders are exactly 2 device pixels
# wide. With E2E_WM=openbox the windows are framed by a real window manager.
#
# Usage: E2E_SCREEN=1366x768x24 [E2E_WM=openbox] run_e2e_screens.sh path/to/Vendrel
# With E2E_SHOTS set to a folder, the screenshots taken are copied there.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

IFS=x read -r screen_w screen_h _ <<<"${E2E_SCREEN:-1400x1000x24}"
case "${E2E_WM:-}" in
  '') step "screen ${screen_w}x${screen_h}, no window manager" ;;
  openbox) start_openbox; step "screen ${screen_w}x${screen_h} under openbox" ;;
  *) fail "unknown window manager E2E_WM=$E2E_WM" ;;
esac

keep_shot() {
  if [ -n "${E2E_SHOTS:-}" ]; then
    mkdir -p "$E2E_SHOTS"
    cp "$shot" "$E2E_SHOTS/${screen_w}x${screen_h}${E2E_WM:+-$E2E_WM}-$1.png"
  fi
}

# Fails unless window $1 (named $2) lies wholly on the screen with its frame, if it has
# one; sets X, Y, WIDTH, HEIGHT (the client area) and FRAME_X, FRAME_Y, FRAME_W, FRAME_H.
# A window manager may fit a window again just after mapping it, so a window that is off
# the screen at first is given a few seconds to settle.
expect_on_screen() {
  local window=$1 name=$2
  on_screen() {
    geometry_of "$window"
    frame_of "$window" || fail "$name is gone"
    [ "$FRAME_X" -ge 0 ] && [ "$FRAME_Y" -ge 0 ] && [ $((FRAME_X + FRAME_W)) -le "$screen_w" ] &&
      [ $((FRAME_Y + FRAME_H)) -le "$screen_h" ] &&
      [ "$X" -ge "$FRAME_X" ] && [ "$Y" -ge "$FRAME_Y" ] && [ $((X + WIDTH)) -le $((FRAME_X + FRAME_W)) ] &&
      [ $((Y + HEIGHT)) -le $((FRAME_Y + FRAME_H)) ]
  }
  wait_until 10 on_screen ||
    fail "$name (client ${X},${Y} ${WIDTH}x${HEIGHT}, frame ${FRAME_X},${FRAME_Y} ${FRAME_W}x${FRAME_H}) is not wholly on the ${screen_w}x${screen_h} screen"
  step "$name at ${X},${Y} ${WIDTH}x${HEIGHT} in a frame at ${FRAME_X},${FRAME_Y} ${FRAME_W}x${FRAME_H}: on the screen"
}

# Sets TEXT_X, TEXT_Y, TEXT_W, TEXT_H to the bounding box, in screen pixels, of the dark
# (text) pixels inside region $1 (WxH+X+Y) of the last screenshot; fails when there are none.
dark_box_of() {
  local region=$1 box
  [[ "$region" =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || fail "bad region $region"
  local region_x=${BASH_REMATCH[1]} region_y=${BASH_REMATCH[2]}
  box=$(convert "$shot" -crop "$region" +repage -colorspace gray -threshold 50% -negate \
    -bordercolor black -border 1 -format '%@' info:-)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] ||
    fail "no text in $region (got '$box')"
  TEXT_W=${BASH_REMATCH[1]} TEXT_H=${BASH_REMATCH[2]}
  TEXT_X=$((region_x + BASH_REMATCH[3] - 1)) TEXT_Y=$((region_y + BASH_REMATCH[4] - 1))
}

# The paste dialog's window once it is shown; sets DIALOG.
wait_for_dialog() {
  dialog_owner=$1
  wait_until 15 'test -n "$(other_windows_of "$dialog_owner" "$MAIN")"' || fail "no dialog appeared"
  DIALOG=$(other_windows_of "$dialog_owner" "$MAIN" | head -n1)
  wait_until 10 'test "$(focused_window)" = "$DIALOG"' || fail "the dialog did not take the focus"
}

# --- 1. The main window on the screen ---------------------------------------------------

# The file dialog opens in the working directory: one with a plan file in it.
printf '%s\n' 'Limit  (cost=0.00..100.00 rows=10 width=4)' >"$work/plans/sample.plan"
cd "$work/plans"

start_vendrel main
pid=$STARTED_PID
wait_for_main_window "$pid"
expect_on_screen "$MAIN" "main window"
locate_canvas
screenshot
keep_shot main

# The status line (12, H - 38), W - 24 x 26 in the client area: on the screen, and its
# hint text drawn whole inside it, not cut at the screen's bottom edge.
status_y=$((win_y + win_h - 38))
[ $((status_y + 26)) -le "$screen_h" ] || fail "the status line ends at y=$((status_y + 26)), below the screen"
dark_box_of "$((win_w - 24))x26+$((win_x + 12))+$status_y"
[ "$TEXT_H" -ge 9 ] && [ "$TEXT_Y" -gt "$status_y" ] && [ $((TEXT_Y + TEXT_H)) -lt $((status_y + 26)) ] ||
  fail "the status line's text at y=$TEXT_Y, $TEXT_H pixels tall, is not whole inside the line at y=$status_y"
step "status line at y=$status_y: its text whole at y=$TEXT_Y, $TEXT_H pixels tall"

# --- 2. The paste dialog: on the screen, 1140 x 780 where it fits, OK and Cancel usable --

# Button 1002 "解析" at (W - 106, 12), 94 x 28.
click_at $((win_x + win_w - 106 + 47)) $((CLIENT_TOP + 12 + 14))
wait_for_dialog "$pid"
expect_on_screen "$DIALOG" "paste dialog"
dialog_x=$X dialog_y=$Y dialog_w=$WIDTH dialog_h=$HEIGHT
# 760 x 520 dialog units of 6 x 12 pixels at 96 dpi, cut to the room the screen leaves
# inside the window's frame (none without a window manager).
room_w=$((screen_w - (FRAME_W - WIDTH))) room_h=$((screen_h - (FRAME_H - HEIGHT)))
want_w=$((room_w < 1140 ? room_w : 1140)) want_h=$((room_h < 780 ? room_h : 780))
[ "$dialog_w" -eq "$want_w" ] && [ "$dialog_h" -eq "$want_h" ] ||
  fail "paste dialog is ${dialog_w}x${dialog_h}, expected ${want_w}x${want_h}"
# OK at (634, 498) and Cancel at (696, 498), 56 x 14 units, kept at their distance from
# the bottom-right corner when the dialog is smaller than the template.
short_x=$((1140 - dialog_w)) short_y=$((780 - dialog_h))
button_y=$((dialog_y + 747 - short_y + 10))
ok_x=$((dialog_x + 951 - short_x + 42)) cancel_x=$((dialog_x + 1044 - short_x + 42))
[ $((button_y + 11)) -le $((dialog_y + dialog_h)) ] && [ $((cancel_x + 42)) -le $((dialog_x + dialog_w)) ] ||
  fail "the buttons lie outside the dialog"
[ $((button_y + 11)) -le "$screen_h" ] && [ $((cancel_x + 42)) -le "$screen_w" ] ||
  fail "the buttons, ending at $((cancel_x + 42)),$((button_y + 11)), lie off the screen"
screenshot
keep_shot paste-dialog
# The buttons are drawn there: not the edit's white, not one flat colour, and each label
# whole inside its button.
for button in "OK $ok_x" "Cancel $cancel_x"; do
  read -r name centre_x <<<"$button"
  [ "$(count_colour '#FFFFFF' "84x21+$((centre_x - 42))+$((button_y - 10))")" -lt 1500 ] ||
    fail "no $name button drawn at $centre_x,$button_y"
  dark_box_of "76x17+$((centre_x - 38))+$((button_y - 8))"
  [ "$TEXT_H" -ge 7 ] && [ "$TEXT_Y" -gt $((button_y - 8)) ] && [ $((TEXT_Y + TEXT_H)) -lt $((button_y + 9)) ] ||
    fail "the $name button's label at y=$TEXT_Y, $TEXT_H pixels tall, is not whole inside the button"
done
step "OK and Cancel drawn whole at y=$button_y"

# A two-line plan typed with Shift+Return between the lines, confirmed with OK.
xdotool type --delay 5 'Limit  (cost=0.00..100.00 rows=10 width=4)'
xdotool key shift+Return
xdotool type --delay 5 '  ->  Seq Scan on t  (cost=0.00..50.00 rows=1000 width=4)'
click_at "$ok_x" "$button_y"
wait_until 10 'test -z "$(other_windows_of "$pid" "$MAIN")"' || fail "OK did not close the paste dialog"
wait_until 10 'screenshot; [ "$(count_colour "$HALF_HOT" "$canvas")" -gt 0 ]' ||
  fail "the typed two-line plan did not load (Shift+Return must break the line)"
[ "$(count_colour "$HOTTEST" "$canvas")" -gt 0 ] || fail "no root card after OK"
step "OK clicked: the plan typed with Shift+Return loaded as two cards"

# Cancel closes it too.
click_at $((win_x + win_w - 106 + 47)) $((CLIENT_TOP + 12 + 14))
wait_for_dialog "$pid"
click_at "$cancel_x" "$button_y"
wait_until 10 'test -z "$(other_windows_of "$pid" "$MAIN")"' || fail "Cancel did not close the paste dialog"
step "Cancel clicked: the dialog closed"

# --- 3. The file dialog in Japanese ------------------------------------------------------

click_at $((win_x + win_w - 310 + 47)) $((CLIENT_TOP + 12 + 14))
wait_for_dialog "$pid"
file_dialog_title=$(xdotool getwindowname "$DIALOG")
expect_on_screen "$DIALOG" "file dialog"
sleep 0.5
screenshot
keep_shot file-dialog
[ "$file_dialog_title" = "開く" ] || fail "the file dialog is titled '$file_dialog_title', not 開く"
xdotool key Escape
wait_until 10 'test -z "$(other_windows_of "$pid" "$MAIN")"' || fail "Esc did not close the file dialog"
step "file dialog titled 開く"

close_from_menu "$pid"

# --- 4. Scale factor 2: card borders of exactly 2 device pixels ------------------------

QT_SCALE_FACTOR=2 start_vendrel scaled
pid=$STARTED_PID
wait_for_main_window "$pid"
expect_on_screen "$MAIN" "main window at scale factor 2"
win_x=$X win_y=$Y win_w=$WIDTH
# The tree's white field starts 52 + 1 logical pixels into the client area; a window just
# mapped may not have painted yet.
wait_until 10 'screenshot; first_white=$(first_white_below $((win_x + 40)) "$win_y" 400); [ -n "$first_white" ]' ||
  fail "could not find the tree at scale factor 2"
client_top=$((win_y + first_white - 106))
# Button 1001 "サンプル" at (W - 208, 12), 94 x 28 logical pixels; a click that comes
# while the window is still settling may go unanswered, so it is repeated.
# The cards under the selected root are filled (254, 207, 183) and stand in one column.
warm='#FECFB7'
for attempt in 1 2 3; do
  click_at $((win_x + win_w - 2 * (208 - 47))) $((client_top + 2 * 26))
  wait_until 10 'screenshot; [ "$(count_colour "$warm" "${screen_w}x${screen_h}+0+0")" -gt 0 ]' && break
  [ "$attempt" -lt 3 ] || fail "no sample cards at scale factor 2 after clicking サンプル three times"
  step "no cards after click $attempt on サンプル"
done
keep_shot scale2
bounding_box_of "$warm" "${screen_w}x${screen_h}+0+0"
# The first of them: its fill runs down the column just inside its left border.
fill_rows=$(convert "$shot" -crop "1x$BOX_H+$((BOX_X + 1))+$BOX_Y" +repage -depth 8 txt:- |
  awk -v c="$warm" 'NR > 1 && !over { if (toupper($0) ~ c) n++; else if (n) over = 1 } END { print n + 0 }')
step "first warm card's fill at ${BOX_X},${BOX_Y}, $fill_rows device rows tall"
[ "$fill_rows" -ge 30 ] || fail "the card is too small to check its edge ($fill_rows rows)"
# Across its straight left edge (the middle half of its rows, clear of the rounded
# corners): background, exactly two border pixels, the fill, and no other colour.
row_y=$((BOX_Y + fill_rows / 2))
[ "$(pixel_at $((BOX_X - 3)) "$row_y")" = '#F4F5F7' ] || fail "no background left of the card border"
[ "$(pixel_at $((BOX_X - 2)) "$row_y")" = '#CDD2DA' ] || fail "the border's first device pixel is $(pixel_at $((BOX_X - 2)) "$row_y")"
[ "$(pixel_at $((BOX_X - 1)) "$row_y")" = '#CDD2DA' ] || fail "the border's second device pixel is $(pixel_at $((BOX_X - 1)) "$row_y")"
strip="5x$((fill_rows / 2))+$((BOX_X - 3))+$((BOX_Y + fill_rows / 4))"
others=$(convert "$shot" -crop "$strip" +repage -depth 8 -format %c histogram:info:- |
  grep -v -i -e '#F4F5F7' -e '#CDD2DA' -e "$warm" || true)
[ -z "$others" ] || fail "intermediate colours along the card's edge: $others"
step "card border exactly 2 device pixels wide, no intermediate colours along the edge"
close_from_menu "$pid"

failed=0
step "PASS"
