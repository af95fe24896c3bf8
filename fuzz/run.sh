#!/bin/sh
# Builds the fuzz targets with clang and runs each one over its seed corpus and then for a
# bounded time. Usage: fuzz/run.sh [build dir] [seconds per target]
# The test suite runs this with a few seconds per target; see README.md for longer runs.
# FUZZ_TARGETS picks targets (default all), FUZZ_PARALLEL=1 runs them side by side (one core
# each) instead of one after the other, FUZZ_JOBS sets the build's parallel jobs (default 2).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/fuzz}
SECONDS_EACH=${2:-5}
CXX_COMPILER=${FUZZ_CXX:-clang++}
TARGETS=${FUZZ_TARGETS:-json_parse decompress base64 string_record shadertoy_document osc_packet rocket binary_project}

cmake -S "$ROOT/fuzz" -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_COMPILER" >/dev/null
cmake --build "$BUILD" -j"${FUZZ_JOBS:-2}" >/dev/null

# Runs one target; its log is $BUILD/<target>.log, a failing input $BUILD/<target>-*.
fuzz() {
    target=$1
    seeds="$ROOT/fuzz/corpus/$target"
    extra=""
    if [ "$target" = json_parse ]; then extra="$ROOT/tests/data/persistence/json-suite"; fi
    if [ "$target" = shadertoy_document ]; then extra="$ROOT/tests/data/shadertoy $ROOT/examples/shadertoy"; fi
    # New inputs go to the first directory, inside the build tree, so the committed seeds stay put.
    work="$BUILD/corpus/$target"
    mkdir -p "$work"
    "$BUILD/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=1024 \
        -artifact_prefix="$BUILD/$target-" -print_final_stats=1 "$work" "$seeds" $extra 2>"$BUILD/$target.log"
}

# The figures of a finished run: executions, executions per second, peak memory.
report() {
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$BUILD/$1.log" |
        sed "s/^stat::/fuzz_$1: /" || true
}

failed() {
    tail -n 60 "$BUILD/$1.log"
    echo "fuzz_$1 failed; the input is in $BUILD/$1-*"
    exit 1
}

if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    pids=""
    for target in $TARGETS; do
        echo "fuzz_$target: seeds, then ${SECONDS_EACH}s (in parallel)"
        fuzz "$target" &
        pids="$pids $target:$!"
    done
    status=0
    for entry in $pids; do
        target=${entry%%:*}
        if wait "${entry#*:}"; then report "$target"; else status=1; tail -n 60 "$BUILD/$target.log"; echo "fuzz_$target failed"; fi
    done
    exit $status
fi

for target in $TARGETS; do
    echo "fuzz_$target: seeds, then ${SECONDS_EACH}s"
    fuzz "$target" || failed "$target"
    report "$target"
done
