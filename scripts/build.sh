#!/usr/bin/env bash
# Configures and builds the demo and its tests in build/ and, unless
# KYDEMO_CHECKED_BUILDS=0, the checked builds beside it, with clang:
# build-asan/ (AddressSanitizer and UndefinedBehaviorSanitizer, and the
# fuzz target) and build-tsan/ (ThreadSanitizer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build() {
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/$dir" -j "$(nproc)"
}

build build
if [ "${KYDEMO_CHECKED_BUILDS:-1}" != 0 ]; then
  clang=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
  build build-asan "${clang[@]}" -DKYDEMO_SANITIZE=address,undefined -DKYDEMO_FUZZ=ON
  build build-tsan "${clang[@]}" -DKYDEMO_SANITIZE=thread
fi
