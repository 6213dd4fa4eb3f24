#!/bin/sh
# Runs a Windows program under Wine in the given prefix, which Wine makes on first use:
# quietly, with no offer to fetch Mono or Gecko and no menu entries on the host's desktop.
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
set -e
WINEPREFIX=$1
shift
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec wine "$@"
