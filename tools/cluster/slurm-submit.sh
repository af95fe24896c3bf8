#!/bin/sh
# Renders PROJECT on a Slurm cluster: a job array of TASKS chunk renders and a join job that
# starts once every task has succeeded. Run it from the project's folder, on a file system the
# nodes share; prints the two job ids ("ARRAY JOIN").
#
#   slurm-submit.sh [--video FILE] PROJECT OUT TASKS [render options: --fps N --size WxH ...]
#
# Logs go to OUT/logs. When a task fails, the join never starts (Slurm cancels it); submit the
# same command again: the chunks that are complete are skipped at once and only what is missing
# is rendered. Extra sbatch options (a partition, a time limit, --gres) go in SBATCH_OPTIONS.
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
video=""
if [ "$1" = --video ]; then
    video="$2"
    shift 2
fi
[ $# -ge 3 ] || { echo "usage: $0 [--video FILE] PROJECT OUT TASKS [render options]" >&2; exit 2; }
project="$1"
out="$2"
tasks="$3"
shift 3
mkdir -p "$out/logs"
# One start date for every task, so that iDate runs on across the chunks.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(date +%s)}"
out=$(cd "$out" && pwd)
# shellcheck disable=SC2086
array=$(sbatch --parsable $SBATCH_OPTIONS --job-name=velloran-chunk --array="0-$((tasks - 1))" --chdir="$PWD" \
    --output="$out/logs/chunk-%a.log" "$HERE/render-chunk.sh" "$project" "$out" "$@")
array="${array%%;*}"
# shellcheck disable=SC2086
join=$(sbatch --parsable $SBATCH_OPTIONS --job-name=velloran-join --dependency="afterok:$array" --kill-on-invalid-dep=yes \
    --chdir="$PWD" --output="$out/logs/join.log" "$HERE/join-chunks.sh" "$out" ${video:+--video "$video"})
echo "${array} ${join%%;*}"
