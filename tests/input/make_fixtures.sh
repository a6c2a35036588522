#!/usr/bin/env bash
# Makes the MP3 fixtures of the input tests in OUTDIR: tones synthesised by sox,
# encoded by lame, in the shapes users have them (VBR and ABR with and without
# a tag, cut off, padded, concatenated, with a lying tag), and the WAV files
# the encoder must refuse or double. Usage: make_fixtures.sh OUTDIR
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
tone s22long 22050 2 12.5 & tone m22long 22050 1 12.5 & tone s24long 24000 2 12.5 & tone m24long 24000 1 12.5 &
tone s16long 16000 2 12.5 & tone m16long 16000 1 12.5 & tone s44tiny 44100 2 0.2 &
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
# Variable bitrate at the low rates, with lame's Xing tag; ABR; none of them tagged.
mp3 vbr_xing_22050_stereo s22long -V 9 --resample 22.05 &
mp3 vbr_xing_22050_mono m22long -V 6 --resample 22.05 &
mp3 vbr_xing_24000_stereo s24long -V 4 --resample 24 &
mp3 vbr_xing_24000_mono m24long -V 6 --resample 24 &
mp3 vbr_xing_16000_stereo s16long -V 4 --resample 16 &
mp3 vbr_xing_16000_mono m16long -V 9 --resample 16 &
mp3 abr_xing_44100_stereo s44 --abr 160 --resample 44.1 &
mp3 abr_notag_22050_stereo s22long --abr 48 -t --resample 22.05 &
mp3 vbr_notag_22050_mono m22long -V 6 -t --resample 22.05 &
# lame writing to a pipe cannot go back to write its tag.
lame --quiet -V 2 "$tmp/s44.wav" - >"$out/vbr_notag_44100_stereo.mp3" &
mp3 vbr_xing_44100_tiny s44tiny -V 4 &
wav() { sox -V1 -R -n "$@" synth 1 sine 440 sine 660 gain -6; }
wav -r 22050 -b 16 -c 2 "$out/wav_22050_16bit_stereo.wav" & wav -r 44100 -b 16 -c 2 "$out/wav_44100_16bit_stereo.wav" &
wav -r 48000 -b 16 -c 2 "$out/wav_48000_16bit_stereo.wav" & wav -r 44100 -b 8 -c 1 "$out/wav_44100_8bit_mono.wav" &
wav -r 44100 -b 24 -c 2 "$out/wav_44100_24bit_stereo.wav" &
wav -r 44100 -e floating-point -b 32 -c 2 "$out/wav_44100_float_stereo.wav" &
wait

# A download cut off inside its last frame; 4 KB of zeros, and of junk, after the last frame.
size=$(stat -c %s "$out/cbr_notag_44100_stereo.mp3")
head -c $((size - 200)) "$out/cbr_notag_44100_stereo.mp3" >"$out/cut_44100_stereo.mp3"
{ cat "$out/cbr_info_44100_stereo.mp3"; head -c 4096 /dev/zero; } >"$out/pad_zeros_44100_stereo.mp3"
sox -V1 -R -n -t raw -r 8000 -b 8 -c 1 -e unsigned-integer "$tmp/junk.raw" synth 0.512 whitenoise vol 2
cat "$out/vbr_xing_44100_stereo.mp3" "$tmp/junk.raw" >"$out/pad_junk_44100_stereo.mp3"
# A stereo file followed by a mono one.
cat "$out/cbr_notag_44100_stereo.mp3" "$out/cbr_notag_44100_mono.mp3" >"$out/concat_stereo_mono_44100.mp3"
# Xing tags whose frame count (big-endian, 8 bytes into the tag) lies.
tagcount() {
  local at
  at=$(grep -obUaP "Xing" "$out/$1.mp3" | head -1 | cut -d: -f1)
  cp "$out/$1.mp3" "$out/$2.mp3"
  printf "$3" | dd of="$out/$2.mp3" bs=1 seek=$((at + 8)) conv=notrunc status=none
}
tagcount vbr_xing_44100_stereo tagcount_7fffffff_44100_stereo '\x7f\xff\xff\xff'
tagcount vbr_xing_44100_tiny tagcount_200000_44100_tiny '\x00\x03\x0d\x40'
touch "$out/stamp"
