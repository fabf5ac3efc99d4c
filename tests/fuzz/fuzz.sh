#!/usr/bin/env bash
# A fuzz campaign on the music file target: no crash, no input that takes
# more than 10 s, no leak, within 2 GiB.
# Usage: fuzz.sh FUZZER SECONDS CORPUS SEED-FOLDER... [LIBFUZZER-OPTION...]
# CORPUS gathers what the campaign finds; inputs past 16 KiB are cut there.
set -euo pipefail
fuzzer=$1 seconds=$2 corpus=$3
shift 3
mkdir -p "$corpus" "$corpus-crashes"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$corpus-crashes/" "$corpus" "$@"
