#!/usr/bin/env bash
# Writes a JPEG series of more than 1 GB with Kestrum.exe and checks the video with ffprobe and
# ffmpeg: frame count, clean decoding of every frame, and the last frame equal to the last file.
# Usage: bash bench/kestrum_large.sh [frames (default 3000)] [build folder (default build)]
set -euo pipefail

frames=${1:-3000}
build=${2:-build}
tool=$(realpath "$build/dist/Kestrum.exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/frames"

ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25,noise=alls=8:allf=t" \
    -frames:v "$frames" -q:v 3 "$work/frames/%06d.jpg"
echo "series: $frames frames, $(find "$work/frames" -type f -printf '%s\n' | awk '{s += $1} END {print s}') bytes"

start=$(date +%s.%N)
MOVARIN_CMDLINE="$work/frames/"$'\t*.jpg\t25\t'"$work/out.avi" "$tool"
end=$(date +%s.%N)
echo "Kestrum.exe: $(echo "$end - $start" | bc) s, $(stat -c %s "$work/out.avi") bytes"
echo "RIFF parts: $(($(grep -a -o AVIX "$work/out.avi" | wc -l) + 1))"

ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames \
    -of default=noprint_wrappers=1 "$work/out.avi"
errors=$(ffmpeg -v error -i "$work/out.avi" -f null - 2>&1 | wc -l)
echo "decoding error lines: $errors"
ffmpeg -v error -i "$work/out.avi" -c:v copy -f image2 -update 1 "$work/last.jpg"
last=$(printf '%s/frames/%06d.jpg' "$work" "$frames")
cmp "$work/last.jpg" "$last" && echo "last frame: identical to $(basename "$last")"
