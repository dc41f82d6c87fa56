#!/usr/bin/env bash
# Makes the README's pictures of the main window from the real binary in a private Xvfb
# server: docs/window-sample.png (the sample loaded), docs/find.png (a find for "book"
# in progress) and docs/zoom.png (the found card at natural size, with the overview). Run after a build: tools/readme_pictures.sh [path/to/Vendrel]
set -euo pipefail
cd "$(dirname "$0")/.."
docs=$PWD/docs
set -- "${1:-build/default/app/Vendrel}"
source tests/e2e/e2e_lib.sh

start_vendrel pictures
pid=$STARTED_PID
wait_for_main_window "$pid"
xdotool windowmove --sync "$MAIN" 0 0 windowsize --sync "$MAIN" 1200 823
geometry_of "$MAIN"
wait_until 10 '(locate_canvas) >/dev/null 2>&1' || true
locate_canvas
click_sample
sleep 0.5
import -window "$MAIN" "$docs/window-sample.png"
step "docs/window-sample.png"

xdotool windowfocus --sync "$MAIN"
xdotool key ctrl+f
sleep 0.5
xdotool type --delay 30 book
xdotool key Return
sleep 1
import -window "$MAIN" "$docs/find.png"
step "docs/find.png"

xdotool key Escape
xdotool key ctrl+1
sleep 1
import -window "$MAIN" "$docs/zoom.png"
step "docs/zoom.png"

close_from_menu "$pid"
failed=0
