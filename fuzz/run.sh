#!/bin/sh
# Builds the fuzz targets with clang and runs each one over its seed corpus and then for a
# bounded time. Usage: fuzz/run.sh [build dir] [seconds per target]
# The test suite runs this with a few seconds per target; see README.md for longer runs.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build/fuzz}
SECONDS_EACH=${2:-5}
CXX_COMPILER=${FUZZ_CXX:-clang++}

cmake -S "$ROOT/fuzz" -B "$BUILD" -DCMAKE_CXX_COMPILER="$CXX_COMPILER" >/dev/null
cmake --build "$BUILD" -j2 >/dev/null

for target in json_parse decompress base64 string_record shadertoy_document; do
    seeds="$ROOT/fuzz/corpus/$target"
    extra=""
    if [ "$target" = json_parse ]; then extra="$ROOT/tests/data/persistence/json-suite"; fi
    if [ "$target" = shadertoy_document ]; then extra="$ROOT/tests/data/shadertoy $ROOT/examples/shadertoy"; fi
    # New inputs go to the first directory, inside the build tree, so the committed seeds stay put.
    work="$BUILD/corpus/$target"
    mkdir -p "$work"
    echo "fuzz_$target: seeds, then ${SECONDS_EACH}s"
    "$BUILD/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2560 \
        -artifact_prefix="$BUILD/$target-" -print_final_stats=1 "$work" "$seeds" $extra 2>"$BUILD/$target.log" ||
        { tail -n 60 "$BUILD/$target.log"; echo "fuzz_$target failed; the input is in $BUILD/$target-*"; exit 1; }
    grep -E '^stat::number_of_executed_units' "$BUILD/$target.log" || true
done
