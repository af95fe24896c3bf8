#!/bin/sh
# The showcase at 1280x720 and 60 fps rendered by one process and by a Slurm job array of four
# chunk renders plus the join, on the same cores, in one run; then the join and the encode timed
# alone, and the video's fixed encoder settings against ffmpeg's defaults. Prints wall times in
# seconds and checks that the two renders are the same bytes.
#
#   bench/cluster/render-farm.sh BUILD_DIR [CORES]     (default 4 cores: 0 .. CORES-1)
#
# Needs root for the one-node cluster (tools/cluster/local-slurm.sh), ffmpeg and taskset.
set -e
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$1" && pwd)
CORES="${2:-4}"
LIST="0-$((CORES - 1))"
TOOL="$BUILD/velloran-tool"
WORK=$(mktemp -d)
trap '"$SRC/tools/cluster/local-slurm.sh" stop "$WORK/slurm"; rm -rf "$WORK"' EXIT
export SOURCE_DATE_EPOCH=1700000000 SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc; }
OPTS="--size 1280x720 --fps 60"
cd "$SRC/examples/showcase"

t0=$(now)
taskset -c "$LIST" "$TOOL" render content.dat.json --out "$WORK/one" $OPTS --video "$WORK/one.mp4" 2>/dev/null
t1=$(now)

taskset -c "$LIST" "$SRC/tools/cluster/local-slurm.sh" start "$WORK/slurm" "$CORES" >/dev/null
export SLURM_CONF="$WORK/slurm/slurm.conf"
# The tool behind a wrapper that notes when each of its runs ends, and what it was.
cat > "$WORK/timed-tool" <<WRAP
#!/bin/sh
"$TOOL" "\$@"
code=\$?
echo "\$1 \$(date +%s.%N)" >> "$WORK/ends"
exit \$code
WRAP
chmod +x "$WORK/timed-tool"
t2=$(now)
ids=$(VELLORAN_TOOL="$WORK/timed-tool" "$SRC/tools/cluster/slurm-submit.sh" --video "$WORK/farm.mp4" content.dat.json "$WORK/farm" 4 $OPTS)
while [ -n "$(squeue -h -j "$(echo "$ids" | tr ' ' ,)" 2>/dev/null)" ]; do sleep 0.2; done
t3=$(now)

t4=$(now)
taskset -c "$LIST" "$TOOL" join "$WORK"/farm/chunk-* --out "$WORK/join-only" 2>/dev/null
t5=$(now)
taskset -c "$LIST" "$TOOL" join "$WORK"/farm/chunk-* --out "$WORK/join-video" --video "$WORK/join.mp4" 2>/dev/null
t6=$(now)

encode() {  # CPUS ARGS...: seconds for ffmpeg to encode the joined frames and sound
    cpus="$1"
    shift
    s=$(now)
    taskset -c "$cpus" ffmpeg -hide_banner -loglevel error -nostdin -y -framerate 60 -start_number 0 \
        -i "$WORK/join-only/frames/%05d.png" -i "$WORK/join-only/audio.wav" "$@" -f mp4 "$WORK/e.mp4"
    seconds "$s" "$(now)"
}
FIXED="-map 0:v -map 1:a -vf trim=end_frame=1773,pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=flags=bitexact+accurate_rnd+full_chroma_int,format=yuv420p -c:v libx264 -threads 4 -c:a aac -fflags +bitexact -flags:v +bitexact -flags:a +bitexact"
DEFAULT="-frames:v 1773 -vf pad=ceil(iw/2)*2:ceil(ih/2)*2 -c:v libx264 -pix_fmt yuv420p -c:a aac"
ALL="0-$(($(nproc) - 1))"

echo "cores: $CORES ($LIST) for the one process, the same $CORES for the node of the four tasks and for the join"
echo "one process, render + encode:         $(seconds "$t0" "$t1") s"
echo "four array tasks + dependent join:    $(seconds "$t2" "$t3") s"
chunks_end=$(grep '^render' "$WORK/ends" | cut -d' ' -f2 | sort -n | tail -1)
echo "  of which the four tasks (to the last): $(seconds "$t2" "$chunks_end") s; the join job after them: $(seconds "$chunks_end" "$t3") s"
echo "join alone (frames linked, sound):    $(seconds "$t4" "$t5") s"
echo "join with the encode:                 $(seconds "$t5" "$t6") s"
for c in "$LIST" "0-1" "$ALL"; do
    # shellcheck disable=SC2086
    echo "encode on cores $c: fixed settings $(encode "$c" $FIXED) s, ffmpeg's defaults $(encode "$c" $DEFAULT) s"
done
same=yes
cmp -s "$WORK/one.mp4" "$WORK/farm.mp4" || same=no
diff -rq "$WORK/one/frames" "$WORK/farm/joined/frames" >/dev/null || same=no
cmp -s "$WORK/one/audio.wav" "$WORK/farm/joined/audio.wav" || same=no
echo "farm's frames, audio.wav and MP4 byte for byte the one process's: $same"
