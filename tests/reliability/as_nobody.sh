#!/usr/bin/env bash
# Runs one test of a test program as the user nobody, with a copy of MUSIC
# in a folder that nobody can read, and passes only if that test passed
# rather than skipped. As another user than root it runs the test as is.
# Exit code 77 (skipped) where no user nobody can be switched to.
# Usage: as_nobody.sh MUSIC TEST-PROGRAM --gtest_filter=...
set -euo pipefail
music=$1 program=$2
shift 2
run=()
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "skipped: cannot switch to the user nobody"
    exit 77
  fi
  run=(setpriv --reuid=nobody --regid="$(id -gn nobody)" --clear-groups)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$program" "$music" "$work/"
output=$("${run[@]}" env KYDEMO_CASE_MUSIC="$work/$(basename "$music")" "$work/$(basename "$program")" "$@" 2>&1) || {
  echo "$output"
  exit 1
}
echo "$output"
grep -q '^\[  PASSED  \] 1 test' <<<"$output" && ! grep -q 'SKIPPED' <<<"$output"
