#!/bin/sh
# Synthesises the showcase's hit sample (examples/showcase/resources/hit.wav): a short
# metallic strike with a falling sub thump, mono 22 050 Hz so the file stays small.
# The result is committed; run this only to change it.
set -e
OUT="$(cd "$(dirname "$0")/.." && pwd)/examples/showcase/resources/hit.wav"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
cd "$TMP"
R="-r 22050 -c 1 -b 16"
sox -n $R thump.wav synth 0.5 sine 110-35 fade 0 0.5 0.45 vol 0.9
sox -n $R ring.wav synth 0.5 square 880 vol 0.1 lowpass 5000 fade 0 0.5 0.48
sox -n $R noise.wav synth 0.08 pinknoise highpass 2500 vol 0.5 fade 0 0.08 0.07 pad 0 0.42
sox -m thump.wav ring.wav noise.wav "$OUT" pad 0 0.15 reverb 30 50 60 fade 0 0.65 0.2 norm -3
ls -l "$OUT"
