# Shared by the end-to-end scripts: sourced after `set -euo pipefail` with the binary's
# path as $1. Starts a private Xvfb server (screen size from E2E_SCREEN, default
# 1400x1000x24) and defines the helpers that drive and photograph the real binary.
# A script sets failed=0 when it passes; everything started is ended on exit.

vendrel=$(realpath "${1:?usage: $0 path/to/Vendrel}")
[ -x "$vendrel" ] || { echo "e2e: not an executable: $vendrel" >&2; exit 2; }
for tool in Xvfb xdotool xwininfo xprop xauth import convert display mcookie timeout; do
  command -v "$tool" >/dev/null || { echo "e2e: '$tool' is missing; run tools/setup.sh" >&2; exit 2; }
done

# The colours a card is filled with: the hottest node, and a node at half of its value.
readonly HOTTEST='#FFCFB7'   # (255, 207, 183)
readonly HALF_HOT='#F5E3DB'  # (245, 227, 219)
readonly OTHER_WINDOW_COLOUR='#00FF00'

work=$(mktemp -d "${TMPDIR:-/tmp}/vendrel-e2e.XXXXXX")
started=()      # every process this script started, ended on exit
logs=()         # logs of other programs, shown with Vendrel's on failure
shot="$work/screen.png"
failed=1

cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$failed" -ne 0 ] && [ -f "$shot" ]; then cp "$shot" ./e2e-failure.png 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'echo "e2e: FAIL: unexpected error in line $LINENO" >&2' ERR

step() { echo "e2e: $*"; }
fail() {
  echo "e2e: FAIL: $*" >&2
  local log
  for log in "$work"/vendrel-*.log "${logs[@]}"; do
    [ -s "$log" ] && { echo "--- ${log##*/}" >&2; cat "$log" >&2; }
  done
  if [ -n "${DISPLAY:-}" ]; then import -window root "$shot" 2>/dev/null || true; fi
  exit 1
}

# Evaluates the condition $2 every 0.1 s until it holds, at most $1 x 10 times: about $1
# seconds for a quick condition, longer for one that takes screenshots, which gives the
# program more time exactly when the machine is busy.
wait_until() {
  local tries=$(($1 * 10))
  until eval "$2"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# --- A private session: own home, runtime and temporary directories, own X server ------

mkdir -p "$work/home" "$work/tmp" "$work/runtime" "$work/plans"
chmod 700 "$work/runtime"
export HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
export QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1 LANG=C.UTF-8

# The server accepts the cookie of every entry in its file; the client's entry needs the
# display number, which the server picks itself (-displayfd) among the free ones.
cookie=$(mcookie)
xauth -q -f "$work/server.auth" add :0 . "$cookie" 2>/dev/null
# -noreset: the server would otherwise reset whenever its last client leaves (between
# closing one Vendrel and starting the next), and may turn away a client meanwhile.
Xvfb -displayfd 3 -auth "$work/server.auth" -nolisten tcp -noreset -screen 0 "${E2E_SCREEN:-1400x1000x24}" \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
started+=($!)
xvfb_pid=$!
wait_until 20 'test -s "$work/display"' || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb ended"; }
export DISPLAY=":$(head -n1 "$work/display")"
export XAUTHORITY="$work/client.auth"
xauth -q add "$DISPLAY" . "$cookie" 2>/dev/null
wait_until 20 'xdotool getdisplaygeometry >/dev/null 2>&1' || fail "the X server on $DISPLAY accepts no clients"
step "X server on $DISPLAY"

# --- A window manager, when E2E_WM=openbox ----------------------------------------------

# Openbox with a configuration of its own: the Clearlooks theme (a 22-pixel title bar and a
# 5-pixel bottom border), one desktop, new windows focused, a click in a window focuses and
# raises it, and no key bindings that could take the keys the tests type. It runs outside
# any session: no session manager, no autostart, no menu of the user's.
start_openbox() {
  command -v openbox >/dev/null || fail "'openbox' is missing; run tools/setup.sh"
  mkdir -p "$work/openbox"
  cat >"$work/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy><center>yes</center><monitor>Primary</monitor></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
  <menu></menu>
</openbox_config>
XML
  openbox --sm-disable --config-file "$work/openbox/rc.xml" >"$work/openbox.log" 2>&1 &
  started+=($!)
  logs+=("$work/openbox.log")
  local wm_pid=$!
  # It is running once the root window names it, and managing once it has framed a window.
  wait_until 30 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || process_gone "$wm_pid"' ||
    fail "openbox did not announce itself within 30 s"
  process_running "$wm_pid" || fail "openbox ended at start"
  display -title Probe -geometry 40x40+10+10 -size 40x40 xc:white >/dev/null 2>&1 &
  started+=($!)
  local probe_pid=$! probe=''
  wait_until 30 'probe=$(xdotool search --onlyvisible --name "^Probe$" 2>/dev/null | head -n1); [ -n "$probe" ]' ||
    fail "the window manager's probe window did not appear"
  wait_until 30 'frame_of "$probe" && [ "$FRAME_ID" != "$probe" ]' || fail "openbox did not frame a window within 30 s"
  kill "$probe_pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  wait_until 10 'test -z "$(xdotool search --onlyvisible --name "^Probe$" 2>/dev/null)"' || fail "the probe window stayed"
  step "openbox manages windows (frames: ${FRAME_W}x${FRAME_H} around 40x40)"
}

# --- Helpers over the X server ---------------------------------------------------------

# The window's frame: the ancestor just below the root, which is the window itself when no
# window manager framed it. Sets FRAME_ID, FRAME_X, FRAME_Y, FRAME_W, FRAME_H (outer size,
# borders included); returns non-zero when the window is gone.
frame_of() {
  local window=$1 parent info border
  while :; do
    parent=$(xwininfo -children -id "$window" 2>/dev/null | awk '/Parent window id:/ { print $4 }') || return 1
    [ -n "$parent" ] || return 1
    if xwininfo -children -id "$parent" 2>/dev/null | grep -q 'Parent window id: 0x0'; then break; fi
    window=$parent
  done
  info=$(xwininfo -id "$window" 2>/dev/null) || return 1
  FRAME_ID=$((window))
  FRAME_X=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
  FRAME_Y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
  border=$(awk '/Border width:/ { print $3 }' <<<"$info")
  FRAME_W=$(($(awk '/^ *Width:/ { print $2 }' <<<"$info") + 2 * border))
  FRAME_H=$(($(awk '/^ *Height:/ { print $2 }' <<<"$info") + 2 * border))
}

# Visible top-level windows titled exactly "Vendrel".
vendrel_windows() { xdotool search --onlyvisible --name '^Vendrel$' 2>/dev/null || true; }

# Sets X, Y, WIDTH, HEIGHT of a window's client area, in screen pixels. (xwininfo rather
# than xdotool, which counts a window manager's frame offset twice.)
geometry_of() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || fail "no geometry for window $1"
  X=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
  WIDTH=$(awk '/^ *Width:/ { print $2 }' <<<"$info")
  HEIGHT=$(awk '/^ *Height:/ { print $2 }' <<<"$info")
  [ -n "$X" ] && [ -n "$WIDTH" ] || fail "no geometry for window $1"
}

screenshot() { import -window root "$shot" || fail "screenshot failed"; }

# The colour of one screen pixel as #RRGGBB.
pixel_at() {
  convert "$shot" -crop "1x1+$1+$2" +repage -depth 8 -format '#%[hex:u.p{0,0}]' info:- | cut -c1-7
}

# Number of pixels of colour $1 in the region WxH+X+Y ($2) of the last screenshot.
count_colour() {
  convert "$shot" -crop "$2" +repage -depth 8 -format %c histogram:info:- |
    awk -v c="$1" 'toupper($0) ~ toupper(c) { n += $1 } END { print n + 0 }'
}

# Number of pixels in region $2 (WxH+X+Y) of the last screenshot filled with a colour of the
# cards' heat scale, from pale blue (236, 247, 255) to salmon (255, 207, 183), within $1 of
# the scale in green and blue: the cards, whichever part of the scale the plan uses.
heat_scale_pixels() {
  local tolerance=$1 count colour r g b t n=0
  while read -r count colour; do
    r=$((16#${colour:1:2})) g=$((16#${colour:3:2})) b=$((16#${colour:5:2}))
    [ "$r" -ge 236 ] || continue
    t=$(((r - 236) * 1000 / 19))
    [ $((g - (247 - 40 * t / 1000))) -le "$tolerance" ] &&
      [ $(((247 - 40 * t / 1000) - g)) -le "$tolerance" ] || continue
    [ $((b - (255 - 72 * t / 1000))) -le "$tolerance" ] &&
      [ $(((255 - 72 * t / 1000) - b)) -le "$tolerance" ] || continue
    n=$((n + count))
  done < <(convert "$shot" -crop "$2" +repage -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-Fa-f]\{6\}\).*/\1 \2/p')
  echo "$n"
}

# Sets BOX_X, BOX_Y, BOX_W, BOX_H to the bounding box, in screen pixels, of the pixels of
# colour $1 inside region $2 (WxH+X+Y) of the last screenshot.
bounding_box_of() {
  local colour=$1 region=$2 box
  [[ "$region" =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || fail "bad region $region"
  local region_x=${BASH_REMATCH[1]} region_y=${BASH_REMATCH[2]}
  box=$(convert "$shot" -crop "$region" +repage -fill black +opaque "$colour" -fill white -opaque "$colour" \
    -format '%@' info:-)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no $colour in $region (got '$box')"
  BOX_W=${BASH_REMATCH[1]} BOX_H=${BASH_REMATCH[2]}
  BOX_X=$((region_x + BASH_REMATCH[3])) BOX_Y=$((region_y + BASH_REMATCH[4]))
}

focused_window() { xdotool getwindowfocus 2>/dev/null || true; }

# Left-clicks the screen point $1,$2 with real (XTEST) input.
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }

# Visible windows of process $1 other than window $2 (menus, dialogs). The plan list, a
# tool window that stays beside the main one while the input holds several plans, is not
# one of them. xdotool's search by process also yields the root window, which belongs to
# no process.
other_windows_of() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
    if [ "$window" != "$2" ] && [ "$(xdotool getwindowpid "$window" 2>/dev/null || true)" = "$1" ] &&
      [ "$(xdotool getwindowname "$window" 2>/dev/null || true)" != "プラン一覧" ]; then
      echo "$window"
    fi
  done
}

process_running() { kill -0 "$1" 2>/dev/null; }
process_gone() { ! kill -0 "$1" 2>/dev/null; }

# Starts Vendrel in the background; sets STARTED_PID.
start_vendrel() {
  "$vendrel" >>"$work/vendrel-$1.log" 2>&1 &
  STARTED_PID=$!
  started+=("$STARTED_PID")
}

# Sets MAIN to the one visible Vendrel window of process $1 once it is there.
wait_for_main_window() {
  local pid=$1 windows status
  if ! wait_until 30 'test -n "$(vendrel_windows)" || process_gone "$pid"'; then
    fail "no window titled Vendrel appeared within 30 s"
  fi
  if process_gone "$pid"; then
    wait "$pid" && status=0 || status=$?
    fail "Vendrel ended with status $status before showing a window"
  fi
  windows=$(vendrel_windows)
  [ "$(wc -w <<<"$windows")" -eq 1 ] || fail "expected one Vendrel window, found: $windows"
  MAIN=$windows
}

# The first white pixel's offset in the column of $3 pixels below screen point ($1, $2)
# of the last screenshot, or nothing.
first_white_below() {
  convert "$shot" -crop "1x$3+$1+$2" +repage -depth 8 txt:- |
    awk -F'[,:]' '/#FFFFFF/ && !found { print $2; found = 1 }'
}

# The main window's client area starts below its menu bar. The tree's white field starts
# 52 pixels into the client area (plus its frame), so the first white pixel down a column
# inside the tree tells where the client area begins: sets CLIENT_TOP (screen y).
find_client_top() {
  local x=$((X + 20)) y
  # A window just mapped may not have painted yet.
  wait_until 10 'screenshot; y=$(first_white_below "$x" "$Y" 200); [ -n "$y" ]' ||
    fail "could not find the tree below the menu bar"
  # The first white row is the tree's inside, one frame pixel below its top edge at 52.
  CLIENT_TOP=$((Y + y - 53))
  [ "$CLIENT_TOP" -ge "$Y" ] && [ "$CLIENT_TOP" -lt $((Y + 60)) ] || fail "implausible menu bar height $((CLIENT_TOP - Y))"
}

# From the main window's geometry (geometry_of "$MAIN" first) sets win_x, win_y, win_w,
# win_h, CLIENT_TOP and the canvas control's screen region: canvas_x, canvas_y, canvas_w,
# canvas_h and canvas (WxH+X+Y).
locate_canvas() {
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
  find_client_top
  client_h=$((win_y + win_h - CLIENT_TOP))
  tree_w=$(((win_w - 24) / 4)); [ "$tree_w" -ge 250 ] || tree_w=250
  lower_h=$(((client_h - 102) / 4)); [ "$lower_h" -ge 140 ] || lower_h=140
  upper_h=$((client_h - 102 - lower_h - 8))
  canvas_x=$((win_x + tree_w + 20)) canvas_y=$((CLIENT_TOP + 52))
  canvas_w=$((win_w - tree_w - 48)) canvas_h=$((upper_h - 16))
  canvas="${canvas_w}x${canvas_h}+${canvas_x}+${canvas_y}"
}

# Clicks button 1001 "サンプル" at (W - 208, 12), 94 x 28, in the client area (after
# locate_canvas) until the root card shows in $HOTTEST. A click that comes while a freshly
# shown window is still settling can go unanswered on a loaded machine; loading the sample
# twice does no harm, so the click is repeated a few times.
click_sample() {
  local attempt
  for attempt in 1 2 3; do
    click_at $((win_x + win_w - 208 + 47)) $((CLIENT_TOP + 12 + 14))
    wait_until 10 'screenshot; [ "$(count_colour "$HOTTEST" "$canvas")" -gt 0 ]' && return 0
    step "no card after click $attempt on サンプル"
  done
  fail "no card in $HOTTEST after clicking サンプル three times"
}

# Answers the file dialog that process $1 has just been asked to open ($3 names it in
# messages) with the path $2 and Enter. The first Enter may only close the name
# completion's list, so Enter is pressed until the dialog goes; ENTER_NS is the time of the
# Enter that closed it (a progress window of a load may follow it).
answer_file_dialog() {
  local pid=$1 path=$2 what=$3 dialog
  wait_until 15 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "no $what dialog"
  dialog=$(other_windows_of "$pid" "$MAIN" | head -n1)
  wait_until 10 'test "$(focused_window)" = "$dialog"' || fail "the $what dialog did not take the focus"
  sleep 0.5
  xdotool type --delay 20 "$path"
  for _ in 1 2 3; do
    ENTER_NS=$(date +%s%N)
    xdotool key Return
    wait_until 5 '! other_windows_of "$pid" "$MAIN" | grep -qx "$dialog"' && return 0
  done
  fail "the $what dialog did not close after Enter"
}

# Clicks File > "終了" (the last item of the File menu) and waits for process $1 to end.
close_from_menu() {
  local pid=$1 popup
  geometry_of "$MAIN"
  click_at $((X + 30)) $((Y + (CLIENT_TOP - Y) / 2))
  wait_until 10 'test -n "$(other_windows_of "$pid" "$MAIN")"' || fail "the File menu did not open"
  popup=$(other_windows_of "$pid" "$MAIN" | head -n1)
  geometry_of "$popup"
  click_at $((X + WIDTH / 2)) $((Y + HEIGHT - 10))
  wait_until 15 'process_gone "$pid"' || fail "File > 終了 did not end the process"
  wait "$pid" && status=0 || status=$?
  [ "$status" -eq 0 ] || fail "Vendrel ended with status $status after File > 終了"
}

