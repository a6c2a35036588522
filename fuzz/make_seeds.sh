#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in OUTDIR/<target>/: the codec's
# inputs from the project's encoder (fuzz_seeds), short MP3 files from tones
# that sox synthesises and lame encodes, short WAV (and AIFF, AU, W64) files
# from sox.
# Usage: make_seeds.sh FUZZ_SEEDS OUTDIR
set -euo pipefail
maker="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"/{mpeg_probe,mp3_stream,id3v1,wav_reader}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$maker" "$out"

# tone NAME RATE CHANNELS SECONDS
tone() {
  sox -q -n -r "$2" -b 16 -c "$3" "$tmp/$1.wav" synth "$4" sine 440 sine 660 gain -6
}
tone s44 44100 2 0.12 & tone m44 44100 1 0.12 & tone s22 22050 2 0.25 & tone m22 22050 1 0.25 &
tone m8 8000 1 0.4 & tone s48 48000 2 0.12 &
wait

# mp3 NAME WAV LAME-OPTIONS...: the same file seeds the probe and the stream.
mp3() {
  local name="$1" wav="$2"
  shift 2
  lame --quiet "$@" "$tmp/$wav.wav" "$tmp/$name.mp3"
  cp "$tmp/$name.mp3" "$out/mpeg_probe/$name.mp3"
  cp "$tmp/$name.mp3" "$out/mp3_stream/$name.mp3"
}
tags=(--tt "Song" --ta "Artist" --tl "Album" --ty 2001 --tc "Comment" --tn 7 --tg 17)
mp3 cbr_info_44100_stereo s44 -b 128 &
mp3 cbr_notag_44100_mono m44 -b 64 -t --resample 44.1 &
mp3 vbr_xing_44100_stereo s44 -V 4 &
mp3 cbr_info_22050_stereo s22 -b 32 --resample 22.05 &
mp3 vbr_xing_22050_mono m22 -V 6 --resample 22.05 &
mp3 cbr_info_8000_mono m8 -b 8 --resample 8 &
mp3 cbr_info_48000_stereo s48 -b 96 --resample 48 &
mp3 id3v1_44100_mono m44 -b 32 --id3v1-only "${tags[@]}" &
mp3 id3v2_44100_mono m44 -b 32 --id3v2-only "${tags[@]}" &
wait
cp "$tmp/id3v1_44100_mono.mp3" "$out/id3v1/"
# A bare tag, with the track byte (comment of 28 bytes) and without.
printf 'TAG%-30s%-30s%-30s%-4s%-28s\0\7\21' "Song" "Artist" "Album" "2001" "Comment" > "$out/id3v1/tag-track"
printf 'TAG%-30s%-30s%-30s%-4s%-30s\377' "Song" "Artist" "Album" "2001" "A comment of thirty characters" > "$out/id3v1/tag-no-track"

# wav NAME SOX-OUTPUT-OPTIONS...: a short tone in that shape.
wav() {
  local name="$1"
  shift
  sox -q -n "$@" "$out/wav_reader/$name" synth 0.005 sine 440 sine 660 gain -6
}
wav s16_44100.wav -r 44100 -b 16 -c 2 &
wav m16_22050.wav -r 22050 -b 16 -c 1 &
wav m8_8000.wav -r 8000 -b 8 -c 1 &
wav s24_48000.wav -r 48000 -b 24 -c 2 &
wav f32_44100.wav -r 44100 -e floating-point -b 32 -c 2 &
wav ulaw_8000.wav -r 8000 -e u-law -c 1 &
wav q4_44100.wav -r 44100 -b 16 -c 4 &
wav s16_44100.aiff -r 44100 -b 16 -c 2 &
wav s16_44100.au -r 44100 -b 16 -c 2 &
wav s16_44100.w64 -r 44100 -b 16 -c 2 &
wait
touch "$out/stamp"
