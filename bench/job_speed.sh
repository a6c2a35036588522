#!/usr/bin/env bash
# Times the encode and decode jobs on ten minutes of audio, whole jobs from
# file to file, beside `lame -b 128` on the same WAV, all in one run: once
# pinned to one processor (taskset), once with every processor.
#
#   encode: a 10-minute stereo WAV synthesised by sox (pink noise, two steady
#           tones, a sweep and a tone under a tremolo) to .zarnv2 at 64, 128
#           and 512 kbps; its channels differ only by sox's dither, so the
#           side channel is all but silent: another 10-minute WAV of two
#           different channels at 128 kbps beside it;
#   decode: `zarnv2-bench make-input` of 600 s at 128 kbps to WAV.
#
# Each command runs RUNS times (default 3); the best and the median wall
# time are shown as real-time factors, and lame's best against ours as a
# ratio. Targets: one processor, encode at 128 kbps >= 1200x real time and
# >= 10x lame, decode >= 3000x; every processor, encode at 128 kbps >= 12x
# lame and >= 1500x, decode >= 3000x.
#
# The inputs go to a temporary folder, removed afterwards. The machine's load
# is printed with the figures: other work on it slows every run.
#
# Usage: bench/job_speed.sh [BUILD_DIR]   (default build/)
#   RUNS=N      runs per command
#   BENCH_CPU=N the processor of the one-processor runs (default: of those
#               this shell may use, the one idlest over a second)
set -euo pipefail
cd "$(dirname "$0")/.."
tool="$(realpath "${1:-build}")/bench/zarnv2-bench"
[[ -x "$tool" ]] || { echo "no $tool: run scripts/build first" >&2; exit 2; }
for c in sox lame taskset; do
  command -v "$c" >/dev/null || { echo "needs $c (scripts/install)" >&2; exit 2; }
done
runs="${RUNS:-3}"
# The processor of those allowed that was idlest over a second (/proc/stat).
idlest() {
  local allowed a b
  allowed=$(taskset -pc $$ | sed 's/.*: //' | awk -F, '{ for (i = 1; i <= NF; i++) { n = split($i, r, "-");
    for (c = r[1]; c <= (n > 1 ? r[2] : r[1]); c++) printf "cpu%d ", c } }')
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  b=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$a") <(echo "$b") | awk -v allowed=" $allowed" '{
    n = NF / 2; total = 0; for (i = 2; i <= n; i++) total += $(i + n) - $i
    idle = $(n + 5) + $(n + 6) - $5 - $6
    if (index(allowed, " " $1 " ") && (best == "" || idle / total > most)) { best = substr($1, 4); most = idle / total } }
    END { print best }'
}
cpu="${BENCH_CPU:-$(idlest)}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
audio=600

sox -n -r 44100 -b 16 -c 2 "$tmp/music.wav" \
  synth "$audio" pinknoise synth "$audio" sine mix 220 sine mix 330 synth "$audio" sine mix 440-880 sine mix 554 \
  tremolo 3 40 gain -n -3
sox -n -r 44100 -b 16 -c 1 "$tmp/left.wav" \
  synth "$audio" pinknoise synth "$audio" sine mix 220 sine mix 330 tremolo 3 40 gain -n -3
sox -n -r 44100 -b 16 -c 1 "$tmp/right.wav" \
  synth "$audio" brownnoise synth "$audio" sine mix 277 sine mix 440-880 tremolo 5 60 gain -n -3
sox -M "$tmp/left.wav" "$tmp/right.wav" "$tmp/stereo.wav"
rm "$tmp/left.wav" "$tmp/right.wav"
"$tool" make-input "$tmp/ten.zarnv2" "$audio" 128 >/dev/null
# Warm the page cache so that no run pays for the first read of its input.
cat "$tmp/music.wav" "$tmp/stereo.wav" "$tmp/ten.zarnv2" >/dev/null

# Wall seconds of one run of a command writing OUT, a new file as a user's
# output would be (replacing the last run's output would time its removal too).
seconds() {
  local out="$1" start end
  shift
  rm -f "$out"
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# "best median" wall seconds of RUNS runs: timed OUT COMMAND...
timed() {
  local i
  for ((i = 0; i < runs; i++)); do seconds "$@"; done | sort -g |
    awk '{ t[NR] = $1 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; print t[1], m }'
}

# encodeRow LABEL "BEST MEDIAN" "LAME-BEST LAME-MEDIAN": one encode row.
encodeRow() {
  awk -v label="$1" -v t="$2" -v l="$3" -v a="$audio" 'BEGIN { split(t, s, " "); split(l, x, " ");
    printf "  %-19s  best %7.3f s %7.0fx   median %7.3f s %7.0fx   vs lame %5.1fx\n",
      label, s[1], a / s[1], s[2], a / s[2], x[1] / s[1] }'
}

# measure LABEL PIN... : the lame, encode and decode rows of one processor set.
measure() {
  local label="$1"
  shift
  local lame dec b
  lame=$(timed "$tmp/music.mp3" "$@" lame --quiet -b 128 "$tmp/music.wav" "$tmp/music.mp3")
  printf '%s\n' "$label"
  awk -v t="$lame" -v a="$audio" 'BEGIN { split(t, s, " ");
    printf "  lame -b 128          best %7.3f s %7.1fx   median %7.3f s\n", s[1], a / s[1], s[2] }'
  for b in 64 128 512; do
    encodeRow "encode $b kbps" "$(timed "$tmp/music.zarnv2" "$@" "$tool" encode "$tmp/music.wav" "$tmp/music.zarnv2" "$b")" "$lame"
  done
  encodeRow "encode 128, 2 ch" "$(timed "$tmp/stereo.zarnv2" "$@" "$tool" encode "$tmp/stereo.wav" "$tmp/stereo.zarnv2" 128)" "$lame"
  dec=$(timed "$tmp/ten.wav" "$@" "$tool" decode "$tmp/ten.zarnv2" "$tmp/ten.wav")
  awk -v t="$dec" -v a="$audio" 'BEGIN { split(t, s, " ");
    printf "  decode 128 kbps      best %7.3f s %7.0fx   median %7.3f s %7.0fx\n", s[1], a / s[1], s[2], a / s[2] }'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
printf 'machine: %s processors; %s runs per command, real-time factors of %s s of audio\n' "$(nproc)" "$runs" "$audio"
measure "one processor (taskset -c $cpu)" taskset -c "$cpu"
measure "every processor" env
printf 'load average before: %s, after: %s\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
