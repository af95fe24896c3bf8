#!/bin/sh
# Synthesises the showcase's soundtrack (examples/showcase/resources/music.mp3): 64 beats at
# 130 bpm of kick, hi-hat, a bass line and a pad, made with sox and encoded with lame.
# The result is committed; run this only to change it.
set -e
OUT="$(cd "$(dirname "$0")/.." && pwd)/examples/showcase/resources/music.mp3"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
cd "$TMP"
BEAT=0.461538  # 60 / 130 seconds
HALF=0.230769
R="-r 44100 -c 2 -b 16"
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# One beat: kick on the beat, hat on the off-beat.
sox -n $R kick.wav synth 0.22 sine 150-45 fade 0 0.22 0.18 pad 0 $(calc "$BEAT - 0.22")
sox -n $R hat.wav synth 0.04 whitenoise highpass 8000 vol 0.15 fade 0 0.04 0.03 pad $HALF $(calc "$BEAT - $HALF - 0.04")
sox -m kick.wav hat.wav beat.wav

# Bass: one note per beat over a four-bar progression (A, F, C, G), two octaves down.
for n in A1 A1 A1 A2 F1 F1 F1 F2 C2 C2 C2 C3 G1 G1 G1 G2; do
    sox -n $R "bass_$n.wav" synth 0.4 sawtooth $n lowpass 500 vol 0.25 fade 0 0.4 0.2 pad 0 $(calc "$BEAT - 0.4")
done
sox bass_A1.wav bass_A1.wav bass_A1.wav bass_A2.wav bass_F1.wav bass_F1.wav bass_F1.wav bass_F2.wav \
    bass_C2.wav bass_C2.wav bass_C2.wav bass_C3.wav bass_G1.wav bass_G1.wav bass_G1.wav bass_G2.wav bass16.wav

# Pad chords, one per four beats.
BAR=$(calc "$BEAT * 4")
sox -n $R padA.wav synth $BAR sine A3 sine C4 sine E4 vol 0.12 fade 0.3 $BAR 0.4
sox -n $R padF.wav synth $BAR sine F3 sine A3 sine C4 vol 0.12 fade 0.3 $BAR 0.4
sox -n $R padC.wav synth $BAR sine C3 sine E3 sine G3 vol 0.12 fade 0.3 $BAR 0.4
sox -n $R padG.wav synth $BAR sine G3 sine B3 sine D4 vol 0.12 fade 0.3 $BAR 0.4
sox padA.wav padF.wav padC.wav padG.wav pad16.wav

sox beat.wav drums16.wav repeat 15
sox -m drums16.wav bass16.wav pad16.wav section.wav
# Half a beat of silence first: beat 0 lies at the project's beat offset (0.5 beats).
sox section.wav song.wav repeat 3 pad 0.230769 0 norm -1
lame --quiet -b 96 --cbr -m j --resample 44.1 song.wav "$OUT"
ls -l "$OUT"
