#!/usr/bin/env bash
# Runs every test of the builds that scripts/build.sh made.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for dir in build build-asan build-tsan; do
  [ -f "$root/$dir/CTestTestfile.cmake" ] || continue
  echo "== $dir"
  ctest --test-dir "$root/$dir" --output-on-failure -j "$(nproc)"
done
