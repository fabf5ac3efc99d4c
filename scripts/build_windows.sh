#!/usr/bin/env bash
# Cross-builds the demo for 64-bit Windows: build-win/kydemo.exe with the
# default music build-win/kydemo.ogg beside it. Run scripts/setup.sh first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-win" -j "$(nproc)"
