#!/usr/bin/env bash
# Synthesizes the demo's default music with sox and encodes it as Ogg Vorbis.
# Usage: scripts/make_music.sh OUTPUT.ogg [SECONDS]   (default 42 seconds)
# An 8-bar loop (A minor, 120 bpm, 16 s) is built from square, triangle and
# sine voices plus kick, snare and hi-hat hits, then repeated to the length.
set -euo pipefail

out=${1:?usage: $0 OUTPUT.ogg [SECONDS]}
secs=${2:-42}
if ! [[ $secs =~ ^[0-9]{1,5}$ ]] || (( (secs = 10#$secs) < 5 )); then
  echo "$0: SECONDS must be a whole number from 5 to 99999" >&2; exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fmt=(-r 44100 -e floating-point -b 32)   # float intermediates never clip
synth=(sox -R "${fmt[@]}" -n -c 1 "${fmt[@]}")   # -R seeds the noise generator

# Note lengths are counted in eighths (250 ms); pitches are semitones from A4.
ms() { printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }

# voice FILE WAVE TOKEN...: TOKEN is PITCH[:EIGHTHS] or -[:EIGHTHS] for a rest.
voice() {
  local file=$1 wave=$2 tok p n d args=(); shift 2
  for tok in "$@"; do
    p=${tok%%:*}; n=1; [[ $tok == *:* ]] && n=${tok#*:}; d=$(ms $(( n * 250 )))
    if [[ $p == - ]]; then args+=(synth "$d" sine 0 vol 0 :)
    else args+=(synth "$d" "$wave" "%$p" fade q 0.01 "$d" "$(ms $(( n * 250 - 10 )))" vol 0.5 :)
    fi
  done
  "${synth[@]}" "$file" "${args[@]:0:${#args[@]}-1}"
}

# Chords of the loop: bass root, then three pad tones.
chords=("-24 -12 -9 -5" "-28 -16 -12 -9" "-21 -14 -9 -5" "-26 -14 -10 -7"
        "-24 -12 -9 -5" "-28 -16 -12 -9" "-19 -16 -12 -7" "-29 -13 -10 -5")
melody=(0:2 3 7:2 3 2 0     8:3 7 5 3 5:2       7:2 3 7 10:2 7 3   2:4 - -2 2 5
        12:2 10 7 8 7 3 0   8:2 12 8 5 3 0 3   5:2 8 5 2 5 8 12   11:3 7 -1:2 - -)

bass=() pad=()
for c in "${chords[@]}"; do
  read -r r a b e <<<"$c"
  for o in 0 0 12 0 0 12 0 7; do bass+=($(( r + o ))); done
  pad+=(synth 2 triangle "%$a" triangle "%$b" triangle "%$e" fade q 0.2 2 0.4 vol 0.5 :)
done
voice "$tmp/bass.wav" square "${bass[@]}"
voice "$tmp/lead.wav" square "${melody[@]}"
sox -R "${fmt[@]}" -c 3 -n -c 1 "${fmt[@]}" "$tmp/pad.wav" "${pad[@]:0:${#pad[@]}-1}"

# drum FILE PATTERN MS SOUND...: a hit of MS milliseconds at every "x" of the
# pattern (one character per eighth, 8 per bar, repeated to fill 8 bars).
drum() {
  local file=$1 pat=$2 len=$3 i args=(); shift 3
  while (( ${#pat} < 64 )); do pat+=$pat; done
  for (( i = 0; i < 64; i++ )); do
    if [[ ${pat:i:1} == x ]]; then args+=(synth "$(ms "$len")" "$@" pad 0 "$(ms $(( 250 - len )))" :)
    else args+=(synth 0.25 sine 0 vol 0 :); fi
  done
  "${synth[@]}" "$file" "${args[@]:0:${#args[@]}-1}"
}
k=x...x.x. s=..x...x.   # kick and snare bars; the eighth bar ends with a fill
drum "$tmp/kick.wav" "$k$k$k$k$k$k$k"x...xxx. 200 sine 150/40 fade l 0 0.2 0.19
drum "$tmp/snare.wav" "$s$s$s$s$s$s$s"..x.x.xx 180 noise vol 0.5 lowpass 6000 highpass 900 fade l 0 0.18 0.17
drum "$tmp/hat.wav" xxxxxxxx 40 noise vol 0.5 highpass 7000 fade l 0 0.04 0.035

# Mix with a little stereo placement, delay and reverb, then loop to length.
st() { sox -R "$tmp/$1.wav" "$tmp/$1-st.wav" gain -10 "${@:2}" trim 0 16; }
st bass  lowpass 700 remix 1 1
st pad   lowpass 2500 remix 1v0.7 1v1
st lead  lowpass 4000 echo 0.8 0.8 375 0.35 remix 1v1 1v0.7
st kick  remix 1 1
st snare remix 1v0.9 1v1
st hat   remix 1v1 1v0.6
sox -R -m -v 0.5 "$tmp/bass-st.wav" -v 0.8 "$tmp/pad-st.wav" -v 1.2 "$tmp/lead-st.wav" \
  -v 0.9 "$tmp/kick-st.wav" -v 3 "$tmp/snare-st.wav" -v 0.6 "$tmp/hat-st.wav" \
  -e signed-integer -b 16 "$tmp/mix.wav" repeat $(( (secs + 15) / 16 - 1 )) trim 0 "$secs" \
  reverb 25 50 60 fade q 0.5 "$secs" 3 norm -1

oggenc -Q -q 3 -s 1 -o "$tmp/music.ogg" "$tmp/mix.wav"
mv "$tmp/music.ogg" "$out"
