#!/usr/bin/env bash
# Makes the fuzz target's seed files: short Ogg Vorbis files, small enough
# to commit, that span what encoders make. libVorbis (through sox) picks
# its codebooks by sample rate band and quality, so the seeds take each
# band from 8 to 96 kHz, the qualities -1, 5 and 10 beside 0 to 3, 1, 2, 6
# and 8 channels, a file of one audio packet and one of short blocks only.
set -euo pipefail
cd "$(dirname "$0")/seeds"
sox -R -n -r 8000 -c 1 -C 0 mono-8k.ogg synth 0.3 sine 440
sox -R -n -r 11025 -c 6 -C 0 six-channels.ogg synth 0.1 noise
sox -R -n -r 16000 -c 1 -C 3 mono-16k.ogg synth 0.1 sine 440 sine 1000
sox -R -n -r 22050 -c 2 -C 2 stereo-22k.ogg synth 0.2 sine 300 sine 500
sox -R -n -r 32000 -c 2 -C 4 stereo-32k.ogg synth 0.05 sine 440 sine 660
sox -R -n -r 44100 -c 1 -C -1 silence-44k.ogg synth 0.2 sine 0 vol 0
sox -R -n -r 44100 -c 2 -C -1 quality-minus-1-44k.ogg synth 0.05 sine 440 sine 660
sox -R -n -r 44100 -c 2 -C 5 quality-5-44k.ogg synth 0.05 sine 440 sine 660
sox -R -n -r 44100 -c 2 -C 10 quality-10-44k.ogg synth 0.05 sine 440 sine 660
sox -R -n -r 48000 -c 8 -C 0 eight-channels-48k.ogg synth 0.03 sine 440
sox -R -n -r 96000 -c 2 -C 3 stereo-96k.ogg synth 0.05 sine 440
# One sample: the whole sound is one audio packet.
sox -R -n -r 8000 -c 1 -C 3 one-packet.ogg synth 1s sine 440
# Noise switched on and off 80 times a second: every block is a short one.
sox -R -n -r 44100 -c 1 -C 3 short-blocks.ogg synth 0.1 noise synth square amod 80

# A second encoder with codebooks of its own: FFmpeg's native Vorbis
# encoder, which makes stereo only. Made once with Debian's ffmpeg package,
# which the project does not install; the files are committed.
if command -v ffmpeg >/dev/null; then
  ffmpeg_vorbis() {
    local source=$1 out=$2
    shift 2
    ffmpeg -loglevel error -y -f lavfi -i "$source" -ac 2 -c:a vorbis -strict -2 "$@" \
      -map_metadata -1 -fflags +bitexact -flags:a +bitexact "$out"
  }
  ffmpeg_vorbis "sine=frequency=440:sample_rate=8000:duration=0.2" ffmpeg-8k.ogg
  ffmpeg_vorbis "sine=frequency=440:sample_rate=44100:duration=0.1" ffmpeg-44k.ogg
  ffmpeg_vorbis "sine=frequency=440:sample_rate=44100:duration=0.05" ffmpeg-quality-10-44k.ogg -q:a 10
  ffmpeg_vorbis "anoisesrc=sample_rate=96000:duration=0.02:seed=1" ffmpeg-96k.ogg
else
  echo "ffmpeg not found: the ffmpeg-*.ogg seeds are left as they are" >&2
fi
