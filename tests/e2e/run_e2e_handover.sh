#!/usr/bin/env bash
# End-to-end test of hand-overs to the running window on the real Vendrel binary in an X
# server of its own (Xvfb):
#   - While the window loads a 64 MiB plan, two more "vendrel FILE" starts each end with 0
#     within a second; once the load is over the window shows the last file handed over.
#   - Another user who shares our temporary directory and takes every name there first (our
#     instance folder, and the lock file where it once lived, both held) changes nothing:
#     the window opens and takes hand-overs. With our cache folder unusable as well, the
#     window still opens, and standard error says why a second start cannot hand over.
#     This part needs root, to act as the other user ("nobody").
# Which plan a window shows is told by its Ctrl+S picture, against --export-png's.
#
# Usage: run_e2e_handover.sh path/to/Vendrel
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh"

readonly NODES=7456540
readonly HAND_OVER_LIMIT_MS=${E2E_HAND_OVER_MS:-1000}
readonly LOAD_LIMIT_S=${E2E_HANDOVER_LOAD_S:-240}
readonly LOCK_NAME='Orvanta_{5D3E7A19-C4B2-4F86-9E07-A1B8C6D2F435}.lock'

plans="$work/plans"
cat >"$plans/join.txt" <<'PLAN'
Hash Join  (cost=30.50..2545.06 rows=1000 width=48) (actual time=0.512..25.318 rows=1000 loops=1)
  Hash Cond: (o.customer_id = c.id)
  ->  Seq Scan on orders o  (cost=0.00..2137.00 rows=100000 width=20) (actual time=0.010..10.125 rows=100000 loops=1)
  ->  Hash  (cost=18.00..18.00 rows=1000 width=36) (actual time=0.480..0.481 rows=1000 loops=1)
        ->  Seq Scan on customers c  (cost=0.00..18.00 rows=1000 width=36) (actual time=0.005..0.201 rows=1000 loops=1)
Planning Time: 0.210 ms
Execution Time: 25.501 ms
PLAN
cat >"$plans/sort.txt" <<'PLAN'
Sort  (cost=150.32..152.82 rows=1000 width=40) (actual time=1.210..1.290 rows=1000 loops=1)
  Sort Key: name
  Sort Method: quicksort  Memory: 103kB
  ->  Seq Scan on customers  (cost=0.00..18.00 rows=1000 width=40) (actual time=0.008..0.190 rows=1000 loops=1)
Planning Time: 0.080 ms
Execution Time: 1.400 ms
PLAN
big="$plans/one-line-nodes-64MiB.txt"
# yes ends on the broken pipe once head has its lines.
{ yes 'n(cost=)' || true; } | head -n "$NODES" >"$big"
step "plan file of $(stat -c %s "$big") bytes, $NODES nodes"

for plan in join sort; do
  env -u DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM "$vendrel" --export-png "$plans/$plan.txt" "$work/$plan-cli.png" ||
    fail "--export-png $plan.txt failed"
done

# Starts Vendrel with the given arguments, its standard error in $work/vendrel-$1.log;
# sets STARTED_PID.
start_named() {
  local name=$1
  shift
  "$vendrel" "$@" </dev/null >>"$work/vendrel-$name.log" 2>&1 &
  STARTED_PID=$!
  started+=("$STARTED_PID")
}

# Runs "vendrel $1" to its end and fails unless it ends with 0 within the limit; $2 names
# the start in messages.
hand_over_quickly() {
  local file=$1 what=$2 start_ns status elapsed_ms
  start_ns=$(date +%s%N)
  "$vendrel" "$file" </dev/null >"$work/$what.log" 2>&1 && status=0 || status=$?
  elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
  [ "$status" -eq 0 ] || { cat "$work/$what.log" >&2; fail "$what ended with status $status"; }
  [ "$elapsed_ms" -le "$HAND_OVER_LIMIT_MS" ] || fail "$what took $elapsed_ms ms, more than $HAND_OVER_LIMIT_MS ms"
  step "$what ended with 0 after $elapsed_ms ms"
}

# Saves the window's picture with Ctrl+S as $2 and checks that it has exactly the pixels
# of the --export-png picture $3.
picture_matches() {
  local pid=$1 picture=$2 reference=$3 differing
  xdotool windowfocus --sync "$MAIN"
  xdotool key ctrl+s
  answer_file_dialog "$pid" "$picture" "save"
  wait_until 10 'test -s "$picture"' || fail "no picture at $picture"
  differing=$(compare -metric AE "$picture" "$reference" null: 2>&1) || true
  [ "$differing" = "0" ] ||
    fail "$(basename "$picture") differs from $(basename "$reference") in $differing pixels"
}

wait_for_cards() {
  wait_until 20 'screenshot; [ "$(count_colour "$HOTTEST" "$canvas")" -gt 0 ]' || fail "no card on the canvas: $1"
}

# --- 1. Two hand-overs in the middle of a long load ------------------------------------

start_named big "$big"
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
# The file is read and decoded before the progress window shows; then it is parsed.
wait_until 60 'test -n "$(other_windows_of "$pid" "$MAIN")" || process_gone "$pid"' ||
  fail "no progress window within 60 s"
process_running "$pid" || fail "Vendrel ended while loading"
sleep 1
hand_over_quickly "$plans/join.txt" "the first hand-over during the load"
hand_over_quickly "$plans/sort.txt" "the second hand-over during the load"
[ -n "$(other_windows_of "$pid" "$MAIN")" ] ||
  fail "the load was over before the hand-overs ended; they did not test a load in progress"
wait_until "$LOAD_LIMIT_S" 'test -z "$(other_windows_of "$pid" "$MAIN")" || process_gone "$pid"' ||
  fail "the load's progress window was still there after $LOAD_LIMIT_S s"
process_running "$pid" || fail "Vendrel ended after the load"
[ "$(vendrel_windows)" = "$MAIN" ] || fail "not the one first window after the hand-overs: $(vendrel_windows)"
wait_for_cards "after the load"
picture_matches "$pid" "$work/after-load.png" "$work/sort-cli.png"
step "after the load the window shows sort.txt, the last file handed over"
close_from_menu "$pid"

# --- 2. Another user's folder and lock in a temporary directory we share ---------------

if [ "$(id -u)" -ne 0 ]; then
  step "another user's lock: skipped, needs root"
  step "PASS"
  failed=0
  exit 0
fi
# The other user must reach the shared directory, which a private TMPDIR would not let it do:
# it stands in /tmp, open to everyone like /tmp itself.
shared=$(mktemp -d /tmp/vendrel-shared.XXXXXX)
# Our own cache, where the lock goes instead: a short path, as a socket's path has at most
# 107 bytes, which the work folder under a private TMPDIR may already take.
export XDG_CACHE_HOME
XDG_CACHE_HOME=$(mktemp -d /tmp/vendrel-cache.XXXXXX)
trap 'rm -rf "$shared" "$XDG_CACHE_HOME"; cleanup' EXIT
chmod 1777 "$shared"
planted="$shared/vendrel-$(id -u)"
# Each lock is held by the open file the shell passes on to sleep, the process started here.
setpriv --reuid=65534 --regid=65534 --clear-groups bash -c \
  'mkdir -m 0777 "$1" && exec 8>>"$2" 9>>"$3" && flock -n 8 && flock -n 9 && : >"$4" && exec sleep 600' \
  _ "$planted" "$shared/$LOCK_NAME" "$planted/$LOCK_NAME" "$shared/ready" &
started+=($!)
wait_until 10 'test -e "$shared/ready"' || fail "the other user did not take the folder and the locks"
! flock -n "$planted/$LOCK_NAME" true && ! flock -n "$shared/$LOCK_NAME" true || fail "the other user's locks are not held"
[ "$(stat -c %U "$planted")" = nobody ] || fail "the planted folder is not the other user's"
step "nobody holds $shared/$LOCK_NAME and $planted/$LOCK_NAME"

export TMPDIR="$shared"
unset XDG_RUNTIME_DIR
start_named shared "$plans/join.txt"
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
wait_for_cards "vendrel join.txt beside the other user's lock"
! grep -q '^vendrel: ' "$work/vendrel-shared.log" || fail "a message at start: $(grep '^vendrel: ' "$work/vendrel-shared.log")"
hand_over_quickly "$plans/sort.txt" "a hand-over beside the other user's lock"
picture_matches "$pid" "$work/shared-sort.png" "$work/sort-cli.png"
[ -d "$XDG_CACHE_HOME/vendrel" ] || fail "no instance folder in the cache"
step "the window opened and took a hand-over; its lock is in $XDG_CACHE_HOME/vendrel"
close_from_menu "$pid"

# The cache folder given away too: no folder is safe.
chown nobody "$XDG_CACHE_HOME/vendrel"
start_named unsafe "$plans/join.txt"
pid=$STARTED_PID
wait_for_main_window "$pid"
geometry_of "$MAIN"
locate_canvas
wait_for_cards "vendrel join.txt with no safe folder"
expected="vendrel: $planted、$XDG_CACHE_HOME/vendrel を安全に使えないため、二つ目の起動からファイルを受け取れません。"
said=$(grep '^vendrel: ' "$work/vendrel-unsafe.log" || true)
[ "$said" = "$expected" ] || fail "standard error said '$said', not '$expected'"
picture_matches "$pid" "$work/unsafe-join.png" "$work/join-cli.png"
step "with no safe folder the window opened with join.txt and standard error said why"
close_from_menu "$pid"

step "PASS"
failed=0
