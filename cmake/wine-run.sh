#!/bin/sh
# Runs a Windows program under Wine in the given prefix, which is made on first use: quietly,
# with no offer to fetch Mono or Gecko and no menu entries on the host's desktop.
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# Programs run side by side and one after another in one prefix. One that starts while the
# prefix's wineserver starts or winds down can fail, finding the server's folder not there; so
# one program at a time starts a server that stays a minute after the last program ends, and
# makes the prefix and starts Wine's services with it. The services then hold none of a
# program's output open, which its test would wait for.
set -e
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
{
    flock 9
    mkdir -p "$WINEPREFIX"
    # Fails, changing nothing, while a server runs already. Nothing started here keeps the lock.
    if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
        init=
        [ -d "$WINEPREFIX/drive_c" ] || init=-i
        wineboot $init </dev/null >/dev/null 2>&1 9>&-
    fi
} 9>"$WINEPREFIX.lock"
exec wine "$@"
