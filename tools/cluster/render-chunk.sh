#!/bin/sh
# One chunk of a render split over several machines: task I of N renders frames
# I*T/N .. (I+1)*T/N - 1 of the T frames of the render into OUT/chunk-I.
#
#   render-chunk.sh PROJECT OUT [render options: --fps N --size WxH ...]
#
# The task comes from CHUNK_TASK and CHUNK_TASKS, or from a Slurm job array (sbatch
# --array=0-N-1, as slurm-submit.sh submits it). Run it in the project's folder (Slurm: sbatch
# --chdir), on a file system every machine shares. VELLORAN_TOOL names the tool (default
# velloran-tool on PATH); SOURCE_DATE_EPOCH, exported the same to every task, fixes iDate.
#
# Exit code: the render's. A failure of the machine (75: no GL, a GL fault, a full disk) is
# tried again here up to VELLORAN_TRIES times (default 3, VELLORAN_RETRY_WAIT seconds apart,
# default 5) before the task gives up; a chunk
# already complete in OUT is skipped at once, so resubmitting a failed array renders only what
# is missing.
TOOL="${VELLORAN_TOOL:-velloran-tool}"
[ $# -ge 2 ] || { echo "usage: $0 PROJECT OUT [render options]" >&2; exit 2; }
project="$1"
out="$2"
shift 2
if [ -n "${CHUNK_TASK:-}" ]; then
    task="$CHUNK_TASK"
    tasks="${CHUNK_TASKS:?CHUNK_TASKS must go with CHUNK_TASK}"
elif [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
    task=$((SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-0}))
    tasks="${SLURM_ARRAY_TASK_COUNT:?}"
else
    echo "$0: no task: set CHUNK_TASK and CHUNK_TASKS, or submit as a Slurm job array" >&2
    exit 2
fi
total=$("$TOOL" render "$project" --count-frames "$@") || exit $?
first=$((task * total / tasks))
count=$(((task + 1) * total / tasks - first))
if [ "$count" -le 0 ]; then
    echo "$0: task $task of $tasks has no frames (the render has $total)" >&2
    exit 0
fi
mkdir -p "$out"
tries="${VELLORAN_TRIES:-3}"
try=1
while :; do
    "$TOOL" render "$project" --out "$out/chunk-$task" --first-frame "$first" --frame-count "$count" "$@"
    code=$?
    if [ "$code" -ne 75 ] || [ "$try" -ge "$tries" ]; then exit "$code"; fi
    echo "$0: chunk $task failed on this machine (exit 75), try $((try + 1)) of $tries" >&2
    try=$((try + 1))
    sleep "${VELLORAN_RETRY_WAIT:-5}"
done
