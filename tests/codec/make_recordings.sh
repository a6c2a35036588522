#!/usr/bin/env bash
# Makes the recordings of the codec tests in OUTDIR with sox: speech-like
# (mono: voiced syllables with gliding pitch and formants, hissed consonants,
# pauses) and music-like (stereo: plucked chords, a bass, noise hits, a
# sweep under a tremolo). Usage: make_recordings.sh OUTDIR
set -euo pipefail
out="$1"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

syllable() {  # NAME SECONDS PITCH-GLIDE FORMANT1 FORMANT2
  sox -q -n -r 44100 -b 16 -c 1 "$tmp/$1.wav" synth "$2" sawtooth "$3" synth "$2" sine amod 6 \
    gain -24 equalizer "$4" 1q +14 equalizer "$5" 2q +10 lowpass 4000 fade t 0.02 "$2" 0.06 gain -n -6
}
hiss() {  # NAME SECONDS
  sox -q -n -r 44100 -b 16 -c 1 "$tmp/$1.wav" synth "$2" whitenoise gain -12 highpass 3500 fade t 0.01 "$2" 0.03 gain -n -24
}
pause() {  # NAME SECONDS
  sox -q -n -r 44100 -b 16 -c 1 "$tmp/$1.wav" trim 0 "$2"
}
syllable a 0.22 110-150 700 1200
hiss s 0.09
syllable e 0.18 160-130 500 1900
pause p1 0.07
syllable o 0.26 140-100 450 800
hiss f 0.12
syllable i 0.2 120-170 300 2300
pause p2 0.15
syllable u 0.24 180-120 350 900
sox "$tmp"/{a,s,e,p1,o,f,i,p2,u,a,e,s,o,p1,i,u,f,a}.wav "$out/speech.wav"

sox -q -n -r 44100 -b 16 -c 2 "$tmp/chords.wav" \
  synth 6 pluck 220 pluck 277 synth 6 pluck mix 330 pluck mix 415 tremolo 2 30 gain -n -6
sox -q -n -r 44100 -b 16 -c 2 "$tmp/bass.wav" synth 6 square 55-82 gain -12 lowpass 300 gain -n -10
sox -q -n -r 44100 -b 16 -c 2 "$tmp/hits.wav" synth 6 pinknoise tremolo 4 100 gain -n -18
sox -q -n -r 44100 -b 16 -c 2 "$tmp/sweep.wav" synth 6 sine 440-1760 sine 554-1108 tremolo 5 60 gain -n -16
sox -q -m "$tmp"/{chords,bass,hits,sweep}.wav "$out/music.wav" gain -n -3
touch "$out/stamp"
