#!/bin/sh
# Runs one Windows test program under Wine in the run's prefix (WINEPREFIX, made by
# wine-prefix.sh), from the program's folder, and exits with its status.
set -eu
program="$1"
shift
if [ ! -f "$program" ]; then
    echo "wine-run: $program is missing; build the Windows programs with tools/build-windows.sh" >&2
    exit 1
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cd "$(dirname "$program")"
exec wine "./$(basename "$program")" "$@"
