#!/bin/sh
# Renders PROJECT on a few machines without a scheduler: GNU parallel runs TASKS chunk renders
# over ssh on the machines listed in HOSTS_FILE (one "ssh login" a line, as parallel's
# --sshloginfile takes them; ":" is this machine), then joins them here. Every machine needs
# velloran-tool and the project's folder at the same path (a shared file system).
#
#   parallel-render.sh HOSTS_FILE PROJECT OUT TASKS [--video FILE] [render options]
#
# A failed chunk is run again (--retries 3), on whichever machine is free.
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 4 ] || { echo "usage: $0 HOSTS_FILE PROJECT OUT TASKS [--video FILE] [render options]" >&2; exit 2; }
hosts="$1"
project="$2"
out="$3"
tasks="$4"
shift 4
video=""
if [ "$1" = --video ]; then
    video="$2"
    shift 2
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
seq 0 $((tasks - 1)) | parallel --sshloginfile "$hosts" --retries 3 --halt now,fail=1 --workdir "$PWD" \
    "CHUNK_TASK={} CHUNK_TASKS=$tasks VELLORAN_TOOL=${VELLORAN_TOOL:-velloran-tool} SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)} $HERE/render-chunk.sh $project $out $*"
"$HERE/join-chunks.sh" "$out" ${video:+--video "$video"}
