#!/usr/bin/env bash
# Measures the demo's costs on this machine, each beside the floor that the
# machine makes unavoidable, measured in the same run, and prints one table.
# Usage: bench/run.sh [--quick] [BUILD_DIR]   (default BUILD_DIR: build/)
#   --quick  runs every program once, briefly, only to prove that all of it
#            still works; its numbers mean nothing.
# Needs Xvfb and a free display among :40 to :49 (or KYDEMO_BENCH_DISPLAY).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
quick=false
if [[ ${1:-} == --quick ]]; then quick=true; shift; fi
build=$(cd "${1:-$root/build}" && pwd)
bench="$build/bench"

if $quick; then
  repetitions=1 min_time=0.001 passes=10 music_seconds=0
  rounds=1 settle=1 window=1
else
  repetitions=9 min_time=0.2 passes=1510 music_seconds=180
  rounds=3 settle=10 window=20
fi

work=$(mktemp -d)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- Google Benchmark programs, as CSV -------------------------------------

run_benchmark() {  # PROGRAM ARGS... > CSV
  "$bench/$1" "${@:2}" --benchmark_format=csv --benchmark_repetitions="$repetitions" \
    --benchmark_min_time="$min_time" --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true 2>"$work/$1.err" ||
    { cat "$work/$1.err" >&2; exit 1; }
}

# column CSV BENCHMARK COLUMN: the value of COLUMN in the benchmark's median
# row (its only row when it ran once), times in microseconds.
column() {
  awk -F, -v bench="$2" -v want="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
    { name = $1; gsub(/"/, "", name)
      if (name !~ "^" bench "(/|$)" || name ~ /_(mean|stddev|cv)$/) next
      if ($col["error_occurred"] == "true") { print "error: " $col["error_message"] > "/dev/stderr"; exit 1 }
      v = $col[want]
      if (want ~ /_time$/) v *= ($col["time_unit"] == "ns" ? 1e-3 : $col["time_unit"] == "ms" ? 1e3 : $col["time_unit"] == "s" ? 1e6 : 1)
      print v; exit }' "$1"
}

# --- processes on a virtual full screen --------------------------------------

# Starts an X server with a 1024x768 screen on a free display and puts the
# display's name in $display.
start_display() {
  local n
  for n in ${KYDEMO_BENCH_DISPLAY:-$(seq 40 49)}; do
    n=${n#:}
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb$n.log" 2>&1 &
    started+=($!)
    for _ in $(seq 100); do
      if [ -S "/tmp/.X11-unix/X$n" ]; then display=":$n"; return; fi
      sleep 0.1
    done
  done
  echo "run.sh: no X display could be started" >&2
  exit 1
}

cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }

# side_by_side: starts the demo and the bare presenter together, each on its
# own screen so that both see the same load, and from `settle` to `settle +
# window` seconds after their start records the CPU use of each (percent of
# one core) into demo.cpu and bare.cpu, then their peak resident memory
# (KiB) into demo.peak and bare.peak.
side_by_side() {
  local demo bare demo_ticks bare_ticks hz
  hz=$(getconf CLK_TCK)
  DISPLAY=$demo_display "$work/demo/kydemo" >>"$work/demo.log" 2>&1 &
  demo=$!
  DISPLAY=$bare_display "$bench/bare_presenter" >>"$work/bare.log" 2>&1 &
  bare=$!
  started+=("$demo" "$bare")
  sleep "$settle"
  demo_ticks=$(cpu_ticks "$demo") bare_ticks=$(cpu_ticks "$bare")
  sleep "$window"
  percent() { awk -v t="$1" -v hz="$hz" -v s="$window" 'BEGIN { print 100 * t / hz / s }'; }
  percent $(($(cpu_ticks "$demo") - demo_ticks)) >>"$work/demo.cpu"
  percent $(($(cpu_ticks "$bare") - bare_ticks)) >>"$work/bare.cpu"
  awk '/^VmHWM:/ { print $2 }' "/proc/$demo/status" >>"$work/demo.peak"
  awk '/^VmHWM:/ { print $2 }' "/proc/$bare/status" >>"$work/bare.peak"
  kill "$demo" "$bare"
  wait "$demo" "$bare" 2>/dev/null || true
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# --- the measurements --------------------------------------------------------

echo "Measuring on $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)..." >&2

music="$work/music.ogg"
if $quick; then
  cp "$build/kydemo.ogg" "$music"
else
  "$root/scripts/make_music.sh" "$music" "$music_seconds"
fi
pcm_kib=$(( $(soxi -s "$music") * $(soxi -c "$music") * 2 / 1024 ))

run_benchmark frame_bench >"$work/frame.csv"
run_benchmark sound_bench "$music" >"$work/sound.csv"
"$bench/pacing_bench" --benchmark_format=csv "$passes" >"$work/pacing.csv" 2>"$work/pacing.err" ||
  { cat "$work/pacing.err" >&2; exit 1; }

# The demo, with the music beside it, and the bare presenter, side by side
# on two screens of their own so that both see the same load.
mkdir "$work/demo"
cp "$build/kydemo" "$work/demo/kydemo"
cp "$music" "$work/demo/kydemo.ogg"
# The demo decodes its music before the 8-second intro; the measuring
# starts once the animation runs.
opening_us=$(column "$work/sound.csv" BM_OpenSound real_time)
if ! $quick; then settle=$(awk -v us="$opening_us" -v s="$settle" 'BEGIN { print s + int(us / 1e6 + 1) }'); fi
start_display
demo_display=$display
start_display
bare_display=$display
for _ in $(seq "$rounds"); do side_by_side; done

# --- the table ---------------------------------------------------------------

row() {  # FIGURE OURS FLOOR FLOOR_NAME UNIT GOAL_RATIO
  awk -v f="$1" -v o="$2" -v fl="$3" -v name="$4" -v u="$5" -v g="$6" 'BEGIN {
    r = o / fl
    printf "| %s | %.4g %s | %.4g %s (%s) | %.2fx | at most %.1fx | %s |\n", f, o, u, fl, u, name, r, g, (r <= g ? "yes" : "no") }'
}

frame=$work/frame.csv sound=$work/sound.csv pacing=$work/pacing.csv
minutes=$(soxi -D "$music" | awk '{ printf "%.3g", $1 / 60 }')
echo
echo "| figure | ours | floor | ratio | goal | met? |"
echo "|---|---|---|---|---|---|"
row "one animation pass on the program thread" "$(column "$frame" BM_AnimationPass real_time)" \
  "$(column "$frame" BM_PageClearAndCopy real_time)" "memset + memcpy of one page" us 2
row "one snapshot: page 0 and palette into a 32-bit frame" "$(column "$frame" BM_Snapshot real_time)" \
  "$(column "$frame" BM_FrameBufferCopy real_time)" "memcpy of 640x350x4 bytes" us 2
row "whole-process CPU during the animation, full screen on 1024x768" "$(median "$work/demo.cpu")" \
  "$(median "$work/bare.cpu")" "bare presenter" "% of a core" 1.1
awk -v on="$(column "$pacing" BM_FramePacing on_time_percent)" -v early="$(column "$pacing" BM_FramePacing early)" \
  -v latest="$(column "$pacing" BM_FramePacing latest_ms)" -v span="$(column "$pacing" BM_FramePacing span_ms)" \
  -v grid="$(column "$pacing" BM_FramePacing grid_span_ms)" -v n="$passes" \
  -v exact="$(column "$pacing" BM_FramePacing exact_sleeper_on_time_percent)" 'BEGIN {
    met = on >= 99 && early == 0 && span - grid <= 20 && grid - span <= 20 ? "yes" : "no"
    if (met == "no" && exact < 99)
      met = sprintf("no: this machine woke even the exact sleeper more than 0.25 ms late %.1f%% of the time", 100 - exact)
    printf "| pacing: %d passes of LimitFrameRate(60), each after a frame of work | %.2f%% within 1.25 ms after their slot, %d before it, latest %.2f ms after; span %.1f ms | slot grid: span %.1f ms; meanwhile a thread sleeping until each slot exactly woke within 0.25 ms of it %.2f%% of the time | span %+.1f ms | 99%% within 1.25 ms, none before; span within 20 ms | %s |\n",
      n, on, early, latest, span, grid, exact, span - grid, met }'
row "OpenSound of a $minutes-minute 44.1 kHz stereo Ogg Vorbis file, CPU" "$(column "$sound" BM_OpenSound real_time | awk '{ print $1 / 1e3 }')" \
  "$(column "$sound" BM_Oggdec real_time | awk '{ print $1 / 1e3 }')" "oggdec -o /dev/null" ms 1.2
row "peak memory with that music" "$(median "$work/demo.peak" | awk '{ print $1 / 1024 }')" \
  "$(median "$work/bare.peak" | awk -v pcm="$pcm_kib" '{ print ($1 + pcm) / 1024 }')" \
  "bare presenter's peak + the music as 16-bit PCM" MiB 1.1
