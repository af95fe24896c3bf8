#!/bin/sh
# The Wine prefix of one test run: "create DIR" makes a fresh one, "remove DIR" stops its Wine
# server and deletes it. Wine must see the X display from its very first program: a prefix
# started without one never opens a window later.
set -eu
command -v wine >/dev/null || { echo "wine-prefix: wine is not installed (tools/build-windows.sh installs it)" >&2; exit 1; }
action="$1"
export WINEPREFIX="$2" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$action" in
create)
    [ -n "${DISPLAY:-}" ] || { echo "wine-prefix: DISPLAY is not set; start the tests under an X server" >&2; exit 1; }
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || { echo "wine-prefix: wineboot could not make $WINEPREFIX" >&2; exit 1; }
    wineserver -w
    ;;
remove)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    ;;
*)
    echo "usage: wine-prefix.sh create|remove DIR" >&2
    exit 2
    ;;
esac
