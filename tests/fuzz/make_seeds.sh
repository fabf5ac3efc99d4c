#!/usr/bin/env bash
# Makes the fuzz target's seed files: short Ogg Vorbis files of several
# rates, channel counts and qualities, small enough to commit.
set -euo pipefail
cd "$(dirname "$0")/seeds"
sox -R -n -r 8000 -c 1 -C 0 mono-8k.ogg synth 0.3 sine 440
sox -R -n -r 22050 -c 2 -C 2 stereo-22k.ogg synth 0.2 sine 300 sine 500
sox -R -n -r 44100 -c 1 -C -1 silence-44k.ogg synth 0.2 sine 0 vol 0
sox -R -n -r 11025 -c 6 -C 0 six-channels.ogg synth 0.1 noise
