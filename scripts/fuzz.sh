#!/usr/bin/env bash
# A longer fuzz campaign than CI's minute: builds build-asan/ if needed and
# fuzzes the music file's decoding for SECONDS (default 3600) in WORKERS
# processes (default 1). Run it under nice -n 19: it keeps them all busy.
# Usage: scripts/fuzz.sh [SECONDS [WORKERS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
workers=${2:-1}
parallel=()
[ "$workers" -gt 1 ] && parallel=(-fork="$workers")
build="$root/build-asan"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DKYDEMO_SANITIZE=address,undefined -DKYDEMO_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target music_fuzz make_music_cases case_music
"$build/tests/make_music_cases" "$build/tests/music-cases" "$build/tests/case-music.ogg" "$build/tests/case-silence.ogg"
"$root/tests/fuzz/fuzz.sh" "$build/tests/music_fuzz" "$seconds" "$build/tests/fuzz-corpus" \
  "$root/tests/fuzz/seeds" "$root/tests/fuzz/regressions" "$build/tests/music-cases" \
  "${parallel[@]}"
