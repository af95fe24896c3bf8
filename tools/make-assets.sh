#!/bin/sh
# Regenerates the built-in assets compiled into the executable (assets/*.png, assets/*.mp3).
# The generated files are committed; run this only to change them.
# Needs imagemagick, sox and lame (tools/install-deps.sh installs them).
set -e
cd "$(dirname "$0")/../assets"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Loader picture: a dark stylised "V" in a ring on a light ground, 1600 x 1600, 1-bit palette.
convert -size 1600x1600 xc:white -fill black \
    -draw "circle 800,800 800,90" -fill white -draw "circle 800,800 800,190" -fill black \
    -draw "polygon 380,420 600,420 800,1010 1000,420 1220,420 900,1250 700,1250" \
    -strip -colors 2 -type bilevel -define png:bit-depth=1 -define png:color-type=3 \
    PNG8:loader.png

# Loader jingle: three rising notes, about 0.45 s, MPEG-1 Layer III 128 kbit/s, 48 kHz, joint stereo.
sox -n -r 48000 -c 2 -b 16 "$TMP/a.wav" synth 0.15 pluck E5 vol 0.6
sox -n -r 48000 -c 2 -b 16 "$TMP/b.wav" synth 0.15 pluck B5 vol 0.6
sox -n -r 48000 -c 2 -b 16 "$TMP/c.wav" synth 0.15 pluck E6 vol 0.6
sox "$TMP/a.wav" "$TMP/b.wav" "$TMP/c.wav" "$TMP/jingle.wav" fade 0 0.45 0.08
lame --quiet -b 128 --cbr -m j --resample 48 "$TMP/jingle.wav" loader.mp3

# Application icon: a yellow "V" on transparent ground, 32 x 16 RGBA.
convert -size 32x16 xc:none -fill "#f2c400" \
    -draw "polygon 3,1 9,1 16,11 23,1 29,1 18,15 14,15" -strip PNG32:app_icon.png

ls -l loader.png loader.mp3 app_icon.png
