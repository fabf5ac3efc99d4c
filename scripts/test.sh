#!/usr/bin/env bash
# Builds the checked builds beside build/, with clang: build-asan/
# (AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz target) and
# build-tsan/ (ThreadSanitizer); then runs every test of the three.
# KYDEMO_CHECKED_BUILDS=0 tests build/ alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dirs=(build)
if [ "${KYDEMO_CHECKED_BUILDS:-1}" != 0 ]; then
  clang=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
  "$root/scripts/build.sh" build-asan "${clang[@]}" -DKYDEMO_SANITIZE=address,undefined -DKYDEMO_FUZZ=ON
  "$root/scripts/build.sh" build-tsan "${clang[@]}" -DKYDEMO_SANITIZE=thread
  dirs+=(build-asan build-tsan)
fi
for dir in "${dirs[@]}"; do
  echo "== $dir"
  ctest --test-dir "$root/$dir" --output-on-failure -j "$(nproc)"
done
