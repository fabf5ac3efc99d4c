#!/usr/bin/env bash
# Runs the Windows build of the demo under wine, on a 640x350 X server of its
# own, in a private wine prefix whose only sound device is ALSA writing to a
# file, and checks what it shows, plays and returns.
#
# Usage: wine_demo.sh WINE_DIR prefix
#        wine_demo.sh WINE_DIR CASE EXE DISPLAY PAGES_TOOL [ARGUMENT]
# CASE:  intro          shows every intro picture in order, with the music
#        silent         without the music: pictures as usual, silence; a key
#                       ends it with 0
#        at-once ACTION ACTION (close, or keys for xdotool) ends it at once with 0
#        pause          Pause holds the picture; the next key only ends the pause
set -euo pipefail

wine_dir=$1 case=$2
export WINEPREFIX="$wine_dir/prefix" HOME="$wine_dir/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
# Never a sound server that someone else runs: wine falls back to ALSA.
export PULSE_SERVER="unix:$wine_dir/no-sound-server"

# What the screen showed, for a failure's report: the pictures in the order
# seen, 0 for a screen that is none of them.
seen=""
fail() { echo "FAIL: $*${seen:+ (pictures seen:$seen)}" >&2; exit 1; }

# wineboot copies wine's own Windows files into the prefix: 700 MB with
# their debug information. Hard links to them take no room; they are made
# only where the file system allows. A new wine package replaces those
# files instead of writing into them, so the links never alter wine.
link_wine_files() {
  local originals file original
  originals=$(ls -d /usr/lib/*/wine/x86_64-windows 2>/dev/null | head -n 1)
  [ -n "$originals" ] || return 0
  while IFS= read -r -d '' file; do
    original="$originals/${file##*/}"
    if [ -f "$original" ] && cmp -s "$original" "$file"; then ln -f "$original" "$file" 2>/dev/null || return 0; fi
  done < <(find "$WINEPREFIX/drive_c/windows" -type f -print0)
}

make_prefix() {
  [ -f "$WINEPREFIX/kydemo-ready" ] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$HOME"
  {
    wineboot -i
    # A crash must end the run, not wait on a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    # There is no window manager to confirm that a window was withdrawn;
    # unmanaged windows spare wine its two-second wait for that at the end.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
    wineserver -w
  } >"$wine_dir/prefix.log" 2>&1 || { cat "$wine_dir/prefix.log" >&2; fail "no wine prefix"; }
  link_wine_files
  touch "$WINEPREFIX/kydemo-ready"
}

if [ "$case" = prefix ]; then
  command -v wine >/dev/null || fail "wine is not installed: run scripts/setup.sh"
  make_prefix
  exit 0
fi

exe=$3 display=$4 pages_tool=$5 argument=${6:-}
[ -f "$exe" ] || fail "$exe is missing: run scripts/build_windows.sh"
work="$wine_dir/run-$case${argument:+-${argument//[^a-zA-Z0-9]/_}}"
rm -rf "$work"
mkdir -p "$work/pages"
"$pages_tool" "$work/pages"
page() { echo "$work/pages/$1.rgb"; }
last_picture=$(ls "$work/pages" | wc -l)
cat >"$HOME/.asoundrc" <<CONF
pcm.!default { type file slave.pcm "null" file "$work/sound.raw" format "raw" }
CONF

server_pid="" demo_pid=""
# Wine's own helper processes stay on the X server they started with; they
# must go with it, so that the next run starts afresh on its own server.
finish() {
  [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  wait || true
}
trap finish EXIT

export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 640x350x24 -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
server_pid=$!
for (( tries = 0; tries < 500; tries++ )); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill -0 "$server_pid" 2>/dev/null || fail "Xvfb could not start on $DISPLAY: $(cat "$work/xvfb.log")"
  sleep 0.01
done

# Started from elsewhere than its own folder, which it must find itself.
start_demo() {
  (cd "$work" && exec wine "$1" >"$work/output.txt" 2>&1) &
  demo_pid=$!
}

screenshot() {
  xwd -root -silent | convert xwd:- -depth 8 rgb:"$work/screen.rgb" || return 1
  local picture=$last_picture
  while (( picture > 0 )) && ! showing "$picture"; do picture=$(( picture - 1 )); done
  [ "${seen##* }" = "$picture" ] || seen+=" $picture"
}
showing() { cmp -s "$work/screen.rgb" "$(page "$1")"; }

# Waits until the screen shows picture $1; fails when picture $2 comes first.
await_picture() {
  local deadline=$(( SECONDS + 30 ))
  until screenshot && showing "$1"; do
    [ -n "${2:-}" ] && showing "$2" && fail "picture $2 came before picture $1"
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before showing picture $1"
    (( SECONDS < deadline )) || fail "picture $1 never came"
    sleep 0.05
  done
}

# Waits for the end and checks its exit code; fails when picture $1 (if
# given) is shown meanwhile.
expect_end() {
  local deadline=$(( SECONDS + 30 )) code=0
  while kill -0 "$demo_pid" 2>/dev/null; do
    if [ -n "${1:-}" ] && screenshot && showing "$1"; then fail "picture $1 came after the end was asked for"; fi
    (( SECONDS < deadline )) || fail "the demo did not end"
    sleep 0.02
  done
  wait "$demo_pid" || code=$?
  demo_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code; output: $(cat "$work/output.txt")"
  [ ! -s "$work/output.txt" ] || fail "unexpected output: $(cat "$work/output.txt")"
}

sound_bytes() { tr -d '\0' <"$work/sound.raw" | wc -c; }

press() { xdotool key "$@"; }

case $case in
  intro)
    start_demo "$exe"
    for (( picture = 1; picture <= last_picture; picture++ )); do await_picture "$picture"; done
    press ctrl+Break
    expect_end
    [ -s "$work/sound.raw" ] && [ "$(sound_bytes)" -gt 0 ] || fail "no music was played"
    ;;
  silent)
    mkdir "$work/alone"
    cp "$exe" "$work/alone/"
    start_demo "$work/alone/$(basename "$exe")"
    await_picture 1
    await_picture 2
    press x
    expect_end
    [ -s "$work/sound.raw" ] || fail "no sound device was opened"
    [ "$(sound_bytes)" -eq 0 ] || fail "something was played without a music file"
    ;;
  at-once)
    start_demo "$exe"
    await_picture 3
    if [ "$argument" = close ]; then
      wine taskkill /im "$(basename "$exe")" >/dev/null 2>&1
    else
      press "$argument"
    fi
    expect_end 4
    ;;
  pause)
    start_demo "$exe"
    await_picture 1
    press Pause
    sleep 2.5
    screenshot
    showing 1 || fail "the picture changed during the pause"
    # Taken as the end of the pause only: a buffered key would end the
    # program before picture 2.
    press x
    await_picture 2 3
    press ctrl+Break
    expect_end 3
    ;;
  *) fail "unknown case $case" ;;
esac
