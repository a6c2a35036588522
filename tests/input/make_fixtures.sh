#!/usr/bin/env bash
# Makes the MP3 fixtures of the input tests in OUTDIR: tones synthesised by sox,
# encoded by lame. Usage: make_fixtures.sh OUTDIR
set -euo pipefail
out="$1"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# tone NAME RATE CHANNELS SECONDS: 440 Hz, and 660 Hz on the right channel of stereo.
tone() {
  sox -q -n -r "$2" -b 16 -c "$3" "$tmp/$1.wav" synth "$4" sine 440 sine 660 gain -6
}

# mp3 NAME WAV LAME-OPTIONS...
mp3() {
  local name="$1" wav="$2"
  shift 2
  lame --quiet "$@" "$tmp/$wav.wav" "$out/$name.mp3"
}

tone s44 44100 2 12 & tone m44 44100 1 2 & tone s48 48000 2 2 & tone m32 32000 1 2 &
tone s22 22050 2 12 & tone m22 22050 1 2 & tone m24 24000 1 2 & tone s16 16000 2 2 & tone m8 8000 1 2 &
tone s44short 44100 2 2 &
wait

tags=(--tt "Song Title" --ta "The Artist" --tl "An Album" --ty 2001 --tc "A comment" --tn 7 --tg 17)
mp3 cbr_info_44100_stereo s44 -b 128 &
mp3 cbr_notag_44100_stereo s44 -b 128 -t &
mp3 vbr_xing_44100_stereo s44 -V 4 &
mp3 cbr_info_22050_stereo s22 -b 64 --resample 22.05 &
mp3 cbr_notag_44100_mono m44 -b 64 -t --resample 44.1 &
mp3 cbr_info_48000_stereo s48 -b 128 --resample 48 &
mp3 cbr_info_32000_mono m32 -b 64 --resample 32 &
mp3 cbr_info_22050_mono m22 -b 32 --resample 22.05 &
mp3 cbr_info_24000_mono m24 -b 32 --resample 24 &
mp3 cbr_info_16000_stereo s16 -b 32 --resample 16 &
mp3 cbr_info_8000_mono m8 -b 16 --resample 8 &
mp3 id3v1_44100_stereo s44short -b 128 --id3v1-only "${tags[@]}" &
mp3 id3v2_44100_stereo s44short -b 128 --id3v2-only "${tags[@]}" &
mp3 id3both_44100_stereo s44short -b 128 --add-id3v2 "${tags[@]}" &
wait
touch "$out/stamp"
