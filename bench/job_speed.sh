#!/usr/bin/env bash
# Times the encode and decode jobs on ten minutes of audio, whole jobs from
# file to file, and `lame -b 128` on the same WAV in the same run.
#
#   encode: a 10-minute stereo WAV synthesised by sox (pink noise, two steady
#           tones, a sweep and a tone under a tremolo) to .zarnv2 at 128 kbps;
#           target >= 12x faster than lame and >= 1500x real time.
#   decode: `zarnv2-bench make-input` of 600 s at 128 kbps to WAV;
#           target >= 3000x real time.
#
# The inputs go to a temporary folder, removed afterwards. The machine's load
# is printed with the figures: other work on it slows every run.
#
# Usage: bench/job_speed.sh [BUILD_DIR]   (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
tool="${1:-build}/bench/zarnv2-bench"
[[ -x "$tool" ]] || { echo "no $tool: run scripts/build first" >&2; exit 2; }
command -v sox >/dev/null && command -v lame >/dev/null || { echo "needs sox and lame (scripts/install)" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
audio=600

sox -n -r 44100 -b 16 -c 2 "$tmp/music.wav" \
  synth "$audio" pinknoise synth "$audio" sine mix 220 sine mix 330 synth "$audio" sine mix 440-880 sine mix 554 \
  tremolo 3 40 gain -n -3
"$tool" make-input "$tmp/ten.zarnv2" "$audio" 128 >/dev/null

# Wall time in seconds of a command, its output kept in $tmp/out.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >"$tmp/out"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# Warm the page cache so that no run pays for the first read of its input.
cat "$tmp/music.wav" "$tmp/ten.zarnv2" >/dev/null
load_before=$(cut -d' ' -f1 /proc/loadavg)
lame_s=$(seconds lame --quiet -b 128 "$tmp/music.wav" "$tmp/music.mp3")
encode_s=$(seconds "$tool" encode "$tmp/music.wav" "$tmp/music.zarnv2" 128)
encode_line=$(tail -n 1 "$tmp/out")
decode_s=$(seconds "$tool" decode "$tmp/ten.zarnv2" "$tmp/ten.wav")
decode_line=$(tail -n 1 "$tmp/out")
load_after=$(cut -d' ' -f1 /proc/loadavg)

printf 'machine: %s processors, load average %s before, %s after\n' "$(nproc)" "$load_before" "$load_after"
printf 'lame -b 128:          %7.3f s\n' "$lame_s"
printf 'zarnv2-bench encode:  %7.3f s  (%s)\n' "$encode_s" "$encode_line"
printf 'zarnv2-bench decode:  %7.3f s  (%s)\n' "$decode_s" "$decode_line"
awk -v l="$lame_s" -v e="$encode_s" -v d="$decode_s" -v a="$audio" 'BEGIN {
  printf "encode vs lame:       %7.1fx  (target >= 12x)\n", l / e
  printf "encode real time:     %7.0fx  (target >= 1500x)\n", a / e
  printf "decode real time:     %7.0fx  (target >= 3000x)\n", a / d
}'
