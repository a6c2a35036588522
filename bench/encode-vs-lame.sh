#!/usr/bin/env bash
# Times `zarnv2-bench encode` against `lame -b 128` on the same 10-minute
# stereo WAV at 128 kbps, in one run. The WAV is synthesised by sox (pink
# noise, two steady tones, a sweep and a tone under a tremolo) into a
# temporary folder and removed afterwards.
#
# Usage: bench/encode-vs-lame.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
tool="${1:-build}/bench/zarnv2-bench"
[[ -x "$tool" ]] || { echo "no $tool: run scripts/build first" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

sox -n -r 44100 -b 16 -c 2 "$tmp/music.wav" \
  synth 600 pinknoise synth 600 sine mix 220 sine mix 330 synth 600 sine mix 440-880 sine mix 554 \
  tremolo 3 40 gain -n -3

# Wall time in seconds of a command, its output kept in $tmp/out.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$tmp/out"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# Warm the page cache so that neither run pays for the first read of the file.
cat "$tmp/music.wav" >/dev/null
lame_s=$(seconds lame --quiet -b 128 "$tmp/music.wav" "$tmp/music.mp3")
ours_s=$(seconds "$tool" encode "$tmp/music.wav" "$tmp/music.zarnv2" 128)
last=$(tail -n 1 "$tmp/out")

printf 'lame -b 128:          %.3f s\n' "$lame_s"
printf 'zarnv2-bench encode:  %.3f s  (%s)\n' "$ours_s" "$last"
awk -v l="$lame_s" -v o="$ours_s" 'BEGIN {
  printf "ratio lame/zarnv2:    %.1fx  (target >= 12x)\n", l / o
  printf "real-time factor:     %.0fx  (target >= 1500x)\n", 600 / o
}'
