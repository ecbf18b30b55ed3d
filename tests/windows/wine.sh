#!/usr/bin/env bash
# The wine session the Windows tests share, as a test fixture:
#   wine.sh start WINE WINESERVER   makes the prefix WINEPREFIX names (once)
#                                   and keeps its server up between runs;
#   wine.sh stop WINESERVER         ends the server and every wine process
#                                   of the prefix.
# Making the prefix takes 5 to 20 s, once. The programs run in it are given
# Unix paths, which wine reads through its drive Z:.
# wine's own processes outlive the command that starts them, so their output
# goes elsewhere: CTest would otherwise wait for them to close it.
set -euo pipefail
: "${WINEPREFIX:?the wine tests run in a prefix of their own}"
case $1 in
    start)
        wine=$2 wineserver=$3
        mkdir -p "$WINEPREFIX"
        # Kept up for a minute after its last program ends, so that each run
        # does not start one afresh.
        "$wineserver" -p60 </dev/null >/dev/null 2>&1
        if ! "$wine" wineboot </dev/null >"$WINEPREFIX.boot.log" 2>&1; then
            cat "$WINEPREFIX.boot.log"
            echo "FAIL: wineboot could not set up $WINEPREFIX"
            exit 1
        fi
        echo "wine prefix $WINEPREFIX ready"
        ;;
    stop)
        wineserver=$2
        "$wineserver" -k </dev/null >/dev/null 2>&1 || true
        echo "wine server of $WINEPREFIX ended"
        ;;
    *)
        echo "usage: wine.sh start WINE WINESERVER | stop WINESERVER" >&2
        exit 2
        ;;
esac
