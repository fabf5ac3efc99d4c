#!/usr/bin/env bash
# One run of the real program on an X server of its own, with key presses
# and window requests at chosen moments. It passes when the program ends
# when expected, with exit code 0 and nothing on stderr.
#
# Usage: demo_run.sh KYDEMO CLOSE_WINDOW MUSIC EXPECT STEP...
#   MUSIC   the file put beside the program as kydemo.ogg, or "none"
#   EXPECT  end[=MS]    ends within MS (100) ms of the last step
#           at=SECONDS  ends at the key check, or the end, that many seconds
#                       after the program began (no music, so no decoding)
#   STEP    SECONDS:ACTION, in seconds after the window appeared:
#           key=NAME (an xdotool key name), altf4, close, pause,
#           flood=COUNT (COUNT letters within a second), hold=SECONDS (a
#           held key, repeating)
# KYDEMO_RUN_AS=USER runs the program as that user, with a kydemo.ogg that
# it cannot read; KYDEMO_PRELOAD=LIBRARY preloads a library into the program
# alone. X displays are taken from :50 to :59.
set -euo pipefail

kydemo=$1 close_window=$2 music=$3 expect=$4
shift 4
steps=("$@")

work=$(mktemp -d /tmp/kydemo-run.XXXXXX)
xpid="" pid="" watchdog="" actor=""
cleanup() {
  local p
  for p in $watchdog $pid $actor; do kill -9 "$p" 2>/dev/null || true; done
  # Ended by a signal it handles, the X server removes its lock file.
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  if [ -s "$work/stderr" ]; then echo "--- stderr:"; head -c 4000 "$work/stderr"; fi
  exit 1
}
now_us() { echo "${EPOCHREALTIME/./}"; }
ms() { echo $(( ($1) / 1000 )); }

start_x() {
  local d i
  # Parallel runs start their search at different displays.
  for (( i = 0; i < 10; i++ )); do
    d=$(( 50 + ($$ + i) % 10 ))
    [ -e "/tmp/.X$d-lock" ] && continue
    : >"$work/ready"
    Xvfb ":$d" -screen 0 800x600x24 -nolisten tcp -displayfd 3 3>"$work/ready" 2>"$work/xvfb.log" &
    xpid=$!
    for _ in $(seq 200); do
      # A server still ending on the same display may hold the abstract
      # socket that clients try first: the display must answer.
      if [ -s "$work/ready" ] && DISPLAY=":$d" xdotool getdisplaygeometry >/dev/null 2>&1; then
        export DISPLAY=":$d"
        return
      fi
      [ -s "$work/ready" ] && break
      kill -0 "$xpid" 2>/dev/null || break
      sleep 0.01
    done
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  done
  fail "no free X display from :50 to :59"
}

launch() {
  mkdir "$work/app"
  chmod 755 "$work" "$work/app"
  cp "$kydemo" "$work/app/kydemo"
  local run=(env)
  if [ "$music" != none ]; then cp "$music" "$work/app/kydemo.ogg"; fi
  if [ -n "${KYDEMO_RUN_AS:-}" ]; then
    chmod 000 "$work/app/kydemo.ogg"
    mkdir "$work/home"
    chown "$KYDEMO_RUN_AS" "$work/home"
    run=(setpriv --reuid="$KYDEMO_RUN_AS" --regid="$(id -gn "$KYDEMO_RUN_AS")" --clear-groups
         env HOME="$work/home")
  fi
  if [ -n "${KYDEMO_PRELOAD:-}" ]; then
    run+=(LD_PRELOAD="$KYDEMO_PRELOAD")
  fi
  started=$(now_us)
  "${run[@]}" "$work/app/kydemo" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
}

wait_window() {
  while :; do
    window=$(xdotool search --onlyvisible --name '^Untitled$' 2>/dev/null | head -n 1) || true
    if [ -n "$window" ]; then shown=$(now_us); return; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      local code=0
      wait "$pid" || code=$?
      fail "ended, exit code $code, before its window appeared"
    fi
    (( $(now_us) - started < 30000000 )) || fail "no window after 30 s"
    sleep 0.01
  done
}

flood() {
  local count=$1 keys=() i letters=abcdefghijklmnopqrstuvwxyz
  for (( i = 0; i < count; i++ )); do keys+=("${letters:i%26:1}"); done
  xdotool key --delay $(( 1000 / count )) "${keys[@]}"
}

act() {
  case $1 in
    key=*) xdotool key --delay 0 "${1#key=}" ;;
    altf4) xdotool key --delay 0 alt+F4 ;;
    close) "$close_window" "$window" ;;
    pause) xdotool key --delay 0 Pause ;;
    flood=*) flood "${1#flood=}" ;;
    hold=*) xdotool keydown x; sleep "${1#hold=}"; xdotool keyup x ;;
    *) fail "unknown step $1" ;;
  esac
}

run_steps() {
  local step at action due wait_us
  for step in "${steps[@]}"; do
    at=${step%%:*} action=${step#*:}
    due=$(( shown + $(awk -v s="$at" 'BEGIN { printf "%d", s * 1000000 }') ))
    wait_us=$(( due - $(now_us) ))
    (( wait_us > 0 )) && sleep "$(awk -v u="$wait_us" 'BEGIN { printf "%.6f", u / 1000000 }')"
    kill -0 "$pid" 2>/dev/null || fail "ended before step $step"
    case $action in
      # The request is made once the press has been sent.
      key=* | altf4 | close | pause)
        act "$action" 2>>"$work/actions.log"
        requested=$(now_us) ;;
      # From its first key, in the background, so that the end is seen
      # while the keys still come.
      *)
        requested=$(now_us)
        act "$action" 2>>"$work/actions.log" &
        actor=$!
        [ "$step" = "${steps[-1]}" ] || wait "$actor" ;;
    esac
  done
}

# Waits for the end, at most `limit` seconds; a program still running then
# has hung.
wait_end() {
  local limit=$1 code=0 finished=""
  sleep "$limit" &
  watchdog=$!
  wait -n -p finished "$pid" "$watchdog" || code=$?
  ended=$(now_us)
  [ "$finished" = "$pid" ] || fail "still running after $limit s"
  pid=""
  [ "$code" -eq 0 ] || fail "exit code $code"
  [ -s "$work/stderr" ] && fail "wrote to stderr"
  return 0
}

start_x
launch
wait_window
run_steps
case $expect in
  end | end=*)
    budget=${expect#end}; budget=${budget#=}; budget=${budget:-100}
    wait_end 60
    took=$(ms "ended - requested")
    (( took <= budget )) || fail "ended $took ms after the request, more than $budget ms"
    echo "ok: exit 0, nothing on stderr, ended $took ms after the request" ;;
  at=*)
    at_us=$(awk -v s="${expect#at=}" 'BEGIN { printf "%d", s * 1000000 }')
    wait_end 90
    early=$(ms "ended - started - at_us") late=$(ms "ended - shown - at_us")
    (( early >= 0 )) || fail "ended $(( -early )) ms before its moment"
    (( late <= 100 )) || fail "ended $late ms after its moment"
    echo "ok: exit 0, nothing on stderr, ended $early ms after its moment counted from the start," \
      "the window having appeared $(ms "shown - started") ms after the start" ;;
  *) fail "unknown expectation $expect" ;;
esac
