#!/bin/sh
# Joins the chunks that render-chunk.sh left in OUT into OUT/joined (frames, audio.wav) and,
# with --video FILE, encodes the video once. The dependent job of slurm-submit.sh; by hand:
#
#   join-chunks.sh OUT [--video FILE]
TOOL="${VELLORAN_TOOL:-velloran-tool}"
[ $# -ge 1 ] || { echo "usage: $0 OUT [--video FILE]" >&2; exit 2; }
out="$1"
shift
exec "$TOOL" join "$out"/chunk-* --out "$out/joined" "$@"
