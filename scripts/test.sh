#!/usr/bin/env bash
# Runs every test of the build in build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"
