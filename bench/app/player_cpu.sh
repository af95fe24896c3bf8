#!/usr/bin/env bash
# The real player's CPU on the showcase: its whole process and its main thread, in per cent of
# one core, over SECONDS (default 20) after a 3 s start, on a 1920 x 1080 virtual screen.
# Several players may be given; they run one after the other under one X server.
#   bench/app/player_cpu.sh [-s SECONDS] build/velloran [other/velloran ...]
# Run it under xvfb-run with a 1920x1080 screen, or with DISPLAY set to such a screen:
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/app/player_cpu.sh build/velloran
set -euo pipefail
seconds=20
if [[ "${1:-}" == "-s" ]]; then seconds=$2; shift 2; fi
here=$(cd "$(dirname "$0")/../.." && pwd)
ticks=$(getconf CLK_TCK)

cpu_of() {  # utime + stime in clock ticks of /proc/$1/stat or /proc/$1/task/$2/stat
    local file=$1
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "$file"
}

for player in "$@"; do
    player=$(cd "$(dirname "$player")" && pwd)/$(basename "$player")
    work=$(mktemp -d)
    cp -r "$here/examples/showcase/." "$work/"
    (cd "$work" && SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} exec "$player" >/dev/null 2>&1) &
    pid=$!
    sleep 3
    p0=$(cpu_of /proc/$pid/stat); m0=$(cpu_of /proc/$pid/task/$pid/stat); t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(cpu_of /proc/$pid/stat); m1=$(cpu_of /proc/$pid/task/$pid/stat); t1=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$work"
    awk -v p0="$p0" -v p1="$p1" -v m0="$m0" -v m1="$m1" -v t0="$t0" -v t1="$t1" -v hz="$ticks" -v name="$player" \
        'BEGIN { wall = t1 - t0; printf "%-60s process %6.1f %%  main thread %6.1f %%  over %.1f s\n", name, 100 * (p1 - p0) / hz / wall, 100 * (m1 - m0) / hz / wall, wall }'
done
