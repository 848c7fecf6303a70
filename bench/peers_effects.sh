#!/usr/bin/env bash
# One whole video without an effect, with the fade ("淡入淡出") and with the zoom-in ("镜头拉近"),
# made by the main program's run code (video_bench: MakeOneVideo from the drawing to the checked
# output), against the peers' commands for those cases on the workload of the shared peers
# benchmark (4 large pictures letterboxed into 960x540, a 30 s mp3, x264 defaults). Interleaved:
# each round runs the peers once, then ours; medians over the rounds.
#
# Usage: bash bench/peers_effects.sh [build folder]
#   RUNS=3                       rounds
#   WORK=/tmp/peerbench          the peers' inputs and outputs (never the repository)
#   PEERS=../shared/bench/peers.sh   (beside the checkout, or beside the worktrees' folder)
# Needs ffmpeg, melt and python3-pil (the peers' script prepares all its cases' inputs).
# Output: $WORK/effects.tsv (every run) and the table of medians, with the core count and load.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
RUNS=${RUNS:-3}
WORK=${WORK:-/tmp/peerbench}
for candidate in "$ROOT/../shared/bench/peers.sh" "$ROOT/../../shared/bench/peers.sh"; do
    [ -n "${PEERS:-}" ] || [ ! -f "$candidate" ] || PEERS=$candidate
done
[ -f "${PEERS:-}" ] || { echo "peers.sh not found: set PEERS" >&2; exit 1; }
CASES='^(ffmpeg_static|ffmpeg_fade|ffmpeg_zoom|melt_fade)$'
RES=$WORK/effects.tsv
mkdir -p "$WORK"
printf 'case\trun\twall_s\tframes_s\tencoder_alone_s\tpeak_rss_MB\tload1\n' > "$RES"

load1() { cut -d' ' -f1 /proc/loadavg; }

for ((r = 1; r <= RUNS; r++)); do
    l=$(load1)
    RUNS=1 CASES=$CASES SKIP_INSTALL=1 WORK=$WORK bash "$PEERS" > "$WORK/peers_round.log" 2>&1
    # case run wall user sys maxrss_kB exit steal
    awk -F'\t' -v r="$r" -v l="$l" 'NR > 1 && $7 == 0 {
        printf "%s\t%s\t%s\t\t\t%.0f\t%s\n", $1, r, $3, $6 / 1024, l }' "$WORK/results.tsv" >> "$RES"
    for effect in 0 1 3; do
        l=$(load1)
        PEER_INPUTS=$WORK/in "$BUILD/bench/video_bench" \
            --benchmark_filter="^(makeOneVideo|encoderAlone)/$effect/" --benchmark_format=json \
            2> /dev/null | python3 -c "
import json, sys
runs = {b['name'].split('/')[0]: b for b in json.load(sys.stdin)['benchmarks']}
v, e = runs['makeOneVideo'], runs['encoderAlone']
if v.get('error_occurred') or e.get('error_occurred'): sys.exit('video_bench failed')
name = {0: 'movarin_static', 1: 'movarin_fade', 3: 'movarin_zoom'}[$effect]
print(f\"{name}\t$r\t{v['real_time']:.2f}\t{v['frames_s']:.2f}\t{e['real_time']:.2f}\t{v['peak_rss_MB']:.0f}\t$l\")
" >> "$RES"
    done
    echo "round $r done" >&2
done

python3 - "$RES" <<'PY'
import csv, os, statistics, sys
rows = list(csv.DictReader(open(sys.argv[1]), delimiter='\t'))
order = ['movarin_static', 'ffmpeg_static', 'movarin_fade', 'melt_fade', 'ffmpeg_fade',
         'movarin_zoom', 'ffmpeg_zoom']
print(f"nproc {os.cpu_count()}, load average (1 min) before each case: "
      f"{min(float(r['load1']) for r in rows):.1f} to {max(float(r['load1']) for r in rows):.1f}")
print()
print('| case | runs | median wall s | median frames s | median encoder alone s | median peak RSS MB |')
print('|---|---|---|---|---|---|')
for c in order:
    rs = [r for r in rows if r['case'] == c]
    if not rs:
        continue
    med = lambda k: (f"{statistics.median(float(r[k]) for r in rs):.2f}" if rs[0][k] else '')
    rss = statistics.median(float(r['peak_rss_MB']) for r in rs)
    print(f"| {c} | {len(rs)} | {med('wall_s')} | {med('frames_s')} | {med('encoder_alone_s')} | {rss:.0f} |")
PY
